#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "async/watch.h"
#include "net/http_server.h"

namespace qvn::net {

/// What a server's connections share.
struct ServerState {
    Router router;
    ServerTimeouts timeouts;
    async::WatchSender<bool> stopping;
};

/// Answers one client's requests in turn, until it leaves, stalls or the server stops. Runs on the
/// socket's strand.
Task<> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<const ServerState> server);

}  // namespace qvn::net
