/*
 * Builds the router that joins the local API, the embedded page and the checks around them. A
 * request meets protect first, which asks guard whether it may go on; then a matching route or the
 * static file fallback answers, and protect adds its headers to that reply on the way out.
 */
#include "app/server/server.h"

#include "app/server/guard.h"
#include "app/server/page.h"
#include "app/server/routes.h"

namespace qvn::app::server {
namespace {

Task<net::Reply> protect(std::uint16_t port, net::IncomingRequest& request,
                         const net::Handler& next) {
    // Comes before next, so a refused request reaches no handler and changes nothing.
    if (!guard(request.method, request.headers, request.authority, port)) {
        co_return net::Reply::text(403, "forbidden");
    }

    net::Reply reply = co_await next(request);
    reply.headers.set("cache-control", "no-store");
    reply.headers.set("x-content-type-options", "nosniff");
    reply.headers.set("x-frame-options", "DENY");
    co_return reply;
}

}  // namespace

net::Router router(std::shared_ptr<App> app) {
    net::Router router;
    // bind_front keeps its own copy of the shared pointer, so the routes hold the app alive. The
    // port is copied too, so app->port must be final before the router is built.
    router.route("GET", "/api/local/status", std::bind_front(get_status, app))
        .route("PUT", "/api/local/settings", std::bind_front(put_settings, app))
        .route("POST", "/api/local/pair", std::bind_front(post_pair, app))
        .route("POST", "/api/local/pair/cancel", std::bind_front(post_pair_cancel, app))
        .route("POST", "/api/local/unpair", std::bind_front(post_unpair, app))
        .route("POST", "/api/local/addon/install", std::bind_front(post_addon_install, app))
        .fallback(static_file)
        .layer(std::bind_front(protect, app->port));
    return router;
}

}  // namespace qvn::app::server
