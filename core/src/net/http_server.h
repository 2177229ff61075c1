#pragma once

#include <cstdint>
#include <memory>

#include "async/runtime.h"
#include "net/router.h"

namespace qvn::net {

struct ServerTimeouts {
    /// For the head of the next request, for a body, and for the client to take a reply.
    Duration client = 30s;
    /// What is left of that time for a request under way once the server is stopping.
    Duration stopping = 500ms;
};

/// An HTTP/1.1 server on 127.0.0.1. It must not outlive its runtime.
class HttpServer {
public:
    /// Takes the port, which nobody else can then bind; 0 lets the system choose. Connections
    /// queue until `serve`. The error is the system's own text.
    static Result<HttpServer> bind(async::Runtime& runtime, std::uint16_t port);

    HttpServer(HttpServer&&) noexcept;
    ~HttpServer();

    /// The port that is bound.
    std::uint16_t port() const;

    /// Serves each connection on a task of its own until `stop` happens. Then it frees the port,
    /// drops the connections that have not sent a request's whole head, and ends when the requests
    /// under way are answered. A failure in a handler is logged and answered with 500.
    ///
    ///     runtime.spawn(std::move(server).serve(router, shutdown.raised()));
    Task<> serve(Router router, async::Event stop, ServerTimeouts timeouts = {}) &&;

private:
    class Listener;

    explicit HttpServer(std::unique_ptr<Listener> listener);

    std::unique_ptr<Listener> listener_;
};

}  // namespace qvn::net
