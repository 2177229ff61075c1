#pragma once

#include <memory>

#include "app/app.h"
#include "net/router.h"

/// The local API and the window's page; docs/local-api.md describes them.
namespace qvn::app::server {

net::Router router(std::shared_ptr<App> app);

}  // namespace qvn::app::server
