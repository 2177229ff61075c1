#pragma once

#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "base/path.h"
#include "net/http.h"

namespace qvn::net {

struct ClientOptions {
    std::string user_agent;
    /// For the name lookup, the connection and the TLS handshake.
    Duration connect_timeout = 10s;
    /// For a whole exchange, from the start to the end of the body, redirects included. Past it,
    /// a body goes on while it keeps `body_pace`, so that a download over a slow link finishes.
    Duration request_timeout = 120s;
    /// Each `window` of a body, counted from its start, brings at least `bytes`: 1 KiB/s.
    struct Pace {
        Duration window = 60s;
        std::size_t bytes = 60_KiB;
    } body_pace;
    /// Refuses every address that is not https.
    bool https_only = false;
    /// A PEM file of the certificates to trust in place of the system's roots.
    std::optional<Path> ca_file;
};

class Transport;

/// An HTTP/1.1 client for many requests at once, from any task. Copies share their connections.
/// A request under way keeps what it needs, so the client and the runtime may go in either order.
///
/// Proxies come from the environment or else from the user's system setting, and are never used
/// for this machine's own addresses.
class HttpClient {
public:
    static Result<HttpClient> create(ClientOptions options);

    /// Fails when there is no answer; any status is an answer. `async::unless` abandons it at once.
    ///
    /// Follows up to ten redirects. They never lead from https to http nor to another scheme, and
    /// never take the Authorization header to another origin.
    Task<Result<Response>> send(Request request) const;

private:
    friend class WebSocket;

    explicit HttpClient(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

    std::shared_ptr<Transport> transport_;
};

}  // namespace qvn::net
