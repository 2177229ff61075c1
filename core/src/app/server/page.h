#pragma once

#include "net/router.h"

namespace qvn::app::server {

/// Serves the files of desktop/ui, which are built into the program, by their exact names.
Task<net::Reply> static_file(net::IncomingRequest& request);

}  // namespace qvn::app::server
