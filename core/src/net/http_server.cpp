#include "net/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "async/clock.h"
#include "base/log.h"
#include "base/system_error.h"
#include "net/server_connection.h"
#include "net/socket.h"

namespace qvn::net {
namespace {

using asio::ip::tcp;
using boost::system::error_code;

constexpr Logger kLog{"qvn::net::server"};

/// Accepting fails when the process is out of sockets, and would fail again at once.
constexpr auto kAcceptPause = 250ms;

}  // namespace

class HttpServer::Listener {
public:
    explicit Listener(async::Runtime& runtime)
        : runtime_(runtime), acceptor_(runtime.make_strand()) {}

    error_code listen(std::uint16_t port) {
        error_code error;
        acceptor_.open(tcp::v4(), error);
        if (error) return error;
        keep_from_children(acceptor_.native_handle());
        error = bind_alone(acceptor_, {asio::ip::address_v4::loopback(), port});
        if (!error) acceptor_.listen(tcp::acceptor::max_listen_connections, error);
        if (!error) port_ = acceptor_.local_endpoint(error).port();
        return error;
    }

    std::uint16_t port() const { return port_; }

    static Task<> serve(std::unique_ptr<Listener> listener, Router router, async::Event stop,
                        ServerTimeouts timeouts) {
        auto server = std::make_shared<const ServerState>(ServerState{std::move(router), timeouts});
        co_await async::unless(std::move(stop), listener->accept_clients(server));
        listener.reset();
        server->stopping.send(true);

        // Every connection holds a share of the state, whose channel closes with the last of them.
        async::WatchReceiver<bool> drained = server->stopping.subscribe();
        server.reset();
        co_await async::wait(drained.changed());
    }

private:
    Task<> accept_clients(std::shared_ptr<const ServerState> server) {
        for (;;) {
            const auto strand = runtime_.make_strand();
            tcp::socket socket(strand);
            auto [error] =
                co_await acceptor_.async_accept(socket, asio::as_tuple(asio::use_awaitable));
            if (error == asio::error::operation_aborted) co_return;
            if (error) {
                kLog.debug("accepting a connection: {}", system_error(error.value()));
                co_await async::wait(async::system_clock().after(kAcceptPause));
                continue;
            }
            keep_from_children(socket.native_handle());
            socket.set_option(tcp::no_delay(true), error);
            runtime_.spawn(strand, serve_connection(std::move(socket), server));
        }
    }

    async::Runtime& runtime_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
};

Result<HttpServer> HttpServer::bind(async::Runtime& runtime, std::uint16_t port) {
    auto listener = std::make_unique<Listener>(runtime);
    if (const error_code error = listener->listen(port)) {
        return std::unexpected(system_error(error.value()));
    }
    return HttpServer(std::move(listener));
}

HttpServer::HttpServer(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
HttpServer::HttpServer(HttpServer&&) noexcept = default;
HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::port() const {
    return listener_->port();
}

Task<> HttpServer::serve(Router router, async::Event stop, ServerTimeouts timeouts) && {
    return Listener::serve(std::move(listener_), std::move(router), std::move(stop), timeouts);
}

}  // namespace qvn::net
