/*
 * Declares the local API's handlers. They share one shape, the app first and the request last, so
 * that the router can bind the app and be left with a function of the request alone.
 */
#pragma once

#include <memory>

#include "app/app.h"
#include "net/router.h"

namespace qvn::app::server {

Task<net::Reply> get_status(std::shared_ptr<App> app, net::IncomingRequest& request);
Task<net::Reply> put_settings(std::shared_ptr<App> app, net::IncomingRequest& request);
Task<net::Reply> post_pair(std::shared_ptr<App> app, net::IncomingRequest& request);
Task<net::Reply> post_pair_cancel(std::shared_ptr<App> app, net::IncomingRequest& request);
Task<net::Reply> post_unpair(std::shared_ptr<App> app, net::IncomingRequest& request);
Task<net::Reply> post_addon_install(std::shared_ptr<App> app, net::IncomingRequest& request);

}  // namespace qvn::app::server
