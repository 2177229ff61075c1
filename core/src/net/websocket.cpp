#include "net/websocket.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "async/clock.h"
#include "async/notify.h"
#include "net/tunnel.h"

namespace qvn::net {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using beast::error_code;

constexpr auto kCloseWait = 1s;

/// A tunnel in the shape that Beast wants of a stream.
class TunnelStream {
public:
    using executor_type = asio::any_io_executor;

    TunnelStream(executor_type strand, Tunnel tunnel)
        : strand_(std::move(strand)), tunnel_(std::move(tunnel)) {}

    executor_type get_executor() const { return strand_; }

    void close() { tunnel_.close(); }

    /// The text of a failure that Beast reports, to which any end of the tunnel is the same.
    Error describe(error_code code) const { return failure_.value_or(Error{code.message()}); }

    template <class Buffers, class Done>
    void async_read_some(const Buffers& buffers, Done done) {
        std::span<char> room;
        for (const asio::mutable_buffer buffer : beast::buffers_range_ref(buffers)) {
            if (room.empty()) room = {static_cast<char*>(buffer.data()), buffer.size()};
        }
        auto report = [this, done = std::move(done)](std::exception_ptr, auto size) mutable {
            if (size) return done(error_code(), *size);
            failure_ = std::move(size).error();
            done(error_code(asio::error::eof), 0);
        };
        asio::co_spawn(strand_, tunnel_.read(room), std::move(report));
    }

    template <class Buffers, class Done>
    void async_write_some(const Buffers& buffers, Done done) {
        auto report = [size = beast::buffer_bytes(buffers), done = std::move(done)](
                          std::exception_ptr) mutable { done(error_code(), size); };
        asio::co_spawn(strand_, tunnel_.write(beast::buffers_to_string(buffers)),
                       std::move(report));
    }

    friend void beast_close_socket(TunnelStream& stream) { stream.close(); }

    /// Beast's last step after the close messages.
    template <class Done>
    friend void async_teardown(beast::role_type, TunnelStream& stream, Done done) {
        stream.close();
        asio::post(stream.strand_, [done = std::move(done)]() mutable { done(error_code()); });
    }

private:
    executor_type strand_;
    Tunnel tunnel_;
    std::optional<Error> failure_;
};

/// The end of one of Beast's operations.
struct Completion {
    async::Notify done;
    error_code error;
};

std::string request_target(const Url& url) {
    return url.query() ? fmt::format("{}?{}", url.path(), *url.query()) : url.path();
}

std::unexpected<ConnectError> not_connected(Error error) {
    return std::unexpected(ConnectError{std::move(error.message)});
}

}  // namespace

/// Cancelling one of Beast's operations ruins the stream. So they run on by themselves, keeping the
/// session alive, and only the wait for them is ever cancelled.
class WebSocket::Session : public std::enable_shared_from_this<Session> {
public:
    Session(const asio::any_io_executor& strand, Tunnel tunnel)
        : stream_(strand, std::move(tunnel)) {
        stream_.read_message_max(kMessageLimit);
    }

    Task<Result<void, ConnectError>> upgrade(const Url& url, Headers headers, Instant deadline) {
        stream_.set_option(websocket::stream_base::decorator(
            [headers = std::move(headers)](websocket::request_type& request) {
                for (const auto& [name, value] : headers) request.set(name, value);
            }));
        stream_.async_handshake(answer_, url.host_and_port(), request_target(url), fill(upgraded_));
        if (!co_await async::wait_unless(upgraded_.done.notified(),
                                         async::system_clock().at(deadline))) {
            co_return not_connected({"the server did not answer the upgrade in time"});
        }
        if (upgraded_.error == websocket::error::upgrade_declined) {
            const auto status = static_cast<std::uint16_t>(answer_.result_int());
            co_return std::unexpected(ConnectError{"HTTP error: " + status_text(status), status});
        }
        if (upgraded_.error) {
            co_return not_connected(stream_.next_layer().describe(upgraded_.error));
        }
        co_return Result<void, ConnectError>();
    }

    Task<Result<Message>> read() {
        if (!std::exchange(reading_, true)) stream_.async_read(message_, fill(read_));
        co_await async::wait(read_.done.notified());
        reading_ = false;
        co_return take_message();
    }

    Task<> close() {
        if (!stream_.is_open()) co_return;
        stream_.async_close(websocket::close_reason(), fill(closed_));
        co_await async::wait_unless(closed_.done.notified(),
                                    async::system_clock().after(kCloseWait));
        drop();
    }

    void drop() { stream_.next_layer().close(); }

private:
    /// A handler for Beast that fills `completion`.
    struct Filler {
        std::shared_ptr<Completion> completion;

        void operator()(error_code error, std::size_t /*size*/ = 0) const {
            completion->error = error;
            completion->done.notify_one();
        }
    };

    Filler fill(Completion& completion) { return {{shared_from_this(), &completion}}; }

    Result<Message> take_message() {
        if (read_.error == websocket::error::closed) {
            Message farewell{Message::Kind::close};
            if (stream_.reason()) farewell.close_code = stream_.reason().code;
            return farewell;
        }
        if (read_.error) return std::unexpected(stream_.next_layer().describe(read_.error));
        return Message{stream_.got_text() ? Message::Kind::text : Message::Kind::binary,
                       beast::buffers_to_string(std::exchange(message_, {}).data())};
    }

    websocket::stream<TunnelStream, /*deflateSupported=*/false> stream_;
    websocket::response_type answer_;
    beast::flat_buffer message_;
    bool reading_ = false;
    Completion upgraded_;
    Completion read_;
    Completion closed_;
};

Task<Result<WebSocket, ConnectError>> WebSocket::connect(HttpClient client, Url url,
                                                         Headers headers) {
    const ClientOptions& options = client.transport_->options();
    const Instant deadline = std::chrono::steady_clock::now() + options.request_timeout;
    if (url.scheme() != "ws" && url.scheme() != "wss") {
        co_return not_connected({fmt::format("the scheme {} is not a websocket's", url.scheme())});
    }
    if (const auto checked = headers.check(); !checked) co_return not_connected(checked.error());
    headers.set("User-Agent", options.user_agent);
    url.set_scheme(url.scheme() == "wss" ? "https" : "http");

    auto tunnel = co_await Tunnel::open(client.transport_, url);
    if (!tunnel) co_return not_connected(tunnel.error());
    const auto strand = co_await asio::this_coro::executor;
    WebSocket socket(std::make_shared<Session>(strand, std::move(*tunnel)));
    CO_TRY(co_await socket.session_->upgrade(url, std::move(headers), deadline));
    co_return socket;
}

WebSocket::~WebSocket() {
    if (session_) session_->drop();
}

Task<Result<Message>> WebSocket::read() {
    return session_->read();
}

Task<> WebSocket::close() {
    return session_->close();
}

}  // namespace qvn::net
