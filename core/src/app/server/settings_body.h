#pragma once

#include "app/settings_patch.h"
#include "net/router.h"

namespace qvn::app::server {

/// Reads a request's body as a patch. The error is the plain-text answer that refuses it.
Task<Result<SettingsPatch, net::Reply>> read_settings_body(net::IncomingRequest& request);

}  // namespace qvn::app::server
