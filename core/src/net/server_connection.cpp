#include "net/server_connection.h"

#include <array>
#include <limits>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "async/clock.h"
#include "base/text.h"

namespace qvn::net {
namespace {

namespace http = boost::beast::http;
using boost::system::error_code;

// Browsers send us the cookies of every other program on this machine's addresses.
constexpr std::uint32_t kHeadLimit = 64_KiB;
/// A body that no handler wanted is read and dropped up to this size, to keep the connection.
constexpr std::size_t kUnwantedBodyLimit = 64_KiB;
constexpr auto kLinger = 2s;

constexpr auto kOutcome = asio::as_tuple(asio::use_awaitable);
using Transfer = Task<std::tuple<error_code, std::size_t>>;

struct Target {
    std::string_view path;
    std::optional<std::string_view> authority;
};

/// "/path?query", or "http://authority/path?query", the form that proxies are sent.
Target target_of(std::string_view target) {
    target = target.substr(0, target.find('?'));
    constexpr std::string_view kAbsoluteForm = "http://";
    if (!target.starts_with(kAbsoluteForm)) return {target, std::nullopt};
    target.remove_prefix(kAbsoluteForm.size());
    const std::size_t slash = target.find('/');
    return {slash == target.npos ? "/" : target.substr(slash), target.substr(0, slash)};
}

std::string head_of(const Reply& reply, bool keep_alive) {
    std::string head =
        fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason_phrase(reply.status).value_or(""));
    for (const auto& [name, value] : reply.headers) head += fmt::format("{}: {}\r\n", name, value);
    head += fmt::format("Content-Length: {}\r\n", reply.content().size());
    if (!keep_alive) head += "Connection: close\r\n";
    return head + "\r\n";
}

/// The answer to a head that could not be read; none when the client has left.
std::optional<Reply> refusal_for(error_code error) {
    if (error == http::error::header_limit) return Reply{.status = 431};
    if (error == http::error::end_of_stream || error == http::error::partial_message) return {};
    if (error.category() != make_error_code(http::error::bad_method).category()) return {};
    return Reply{.status = 400};
}

class Connection {
public:
    Connection(asio::ip::tcp::socket socket, std::shared_ptr<const ServerState> server)
        : server_(std::move(server)), socket_(std::move(socket)) {}

    Task<> serve() {
        while (co_await serve_request()) continue;
        co_await linger();
    }

private:
    /// Tells whether another request may follow.
    Task<bool> serve_request() {
        if (const error_code error = co_await read_head()) {
            if (const auto refusal = refusal_for(error)) co_await send(head_of(*refusal, false));
            co_return false;
        }
        // With two, a proxy on the way and this server could each take a different one as the host.
        if (parser_->get().count(http::field::host) > 1) {
            co_await send(head_of(Reply{.status = 400}, false));
            co_return false;
        }
        const bool head_only = parser_->get().method() == http::verb::head;
        const Reply reply = co_await answer();
        const bool keep_alive = can_keep_alive();
        const error_code error =
            co_await send(head_of(reply, keep_alive), head_only ? "" : reply.content());
        if (error || !keep_alive) co_return false;
        co_return parser_->is_done() || (co_await read_body(kUnwantedBodyLimit)).has_value();
    }

    Task<error_code> read_head() {
        parser_.emplace();
        parser_->header_limit(kHeadLimit);
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // The handler's to set.
        return in_time(http::async_read_header(socket_, buffer_, *parser_, kOutcome),
                       server_->timeouts.client, Duration::zero());
    }

    Task<Reply> answer() {
        const auto& head = parser_->get();
        const Target target = target_of(head.target());
        IncomingRequest request{head.method_string(), std::string(target.path)};
        if (target.authority) request.authority.emplace(*target.authority);
        for (const auto& field : head) request.headers.add(field.name_string(), field.value());
        request.read_body = [this](std::size_t limit) { return read_body(limit); };
        try {
            Reply reply = co_await server_->router.answer(request);
            if (const auto checked = reply.headers.check(); !checked) {
                panic(checked.error().message);
            }
            co_return reply;
        } catch (...) {
            log_failure(std::current_exception());
            co_return Reply{.status = 500};
        }
    }

    Task<Result<std::string, BodyError>> read_body(std::size_t limit) {
        if (parser_->is_done()) co_return "";
        const std::unexpected<BodyError> too_large({true, "length limit exceeded"});
        if (parser_->content_length() > limit) co_return too_large;

        parser_->body_limit(limit);
        if (expects_continue()) co_await send("HTTP/1.1 100 Continue\r\n\r\n");
        const error_code error =
            co_await in_time(http::async_read(socket_, buffer_, *parser_, kOutcome));
        if (error == http::error::body_limit) co_return too_large;
        if (error) co_return std::unexpected(BodyError{.reason = error.message()});
        co_return std::move(parser_->get().body());
    }

    bool expects_continue() const {
        return text::equal_ignoring_ascii_case(parser_->get()[http::field::expect], "100-continue");
    }

    bool can_keep_alive() const {
        constexpr unsigned kHttp11 = 11;
        if (server_->stopping.get()) return false;
        if (parser_->get().version() != kHttp11 || !parser_->keep_alive()) return false;
        if (parser_->is_done()) return true;
        const auto length = parser_->content_length();
        return length && *length <= kUnwantedBodyLimit && !expects_continue();
    }

    Task<error_code> send(std::string head, std::string_view body = {}) {
        const std::array<asio::const_buffer, 2> pieces{asio::buffer(head), asio::buffer(body)};
        co_return co_await in_time(asio::async_write(socket_, pieces, kOutcome));
    }

    /// Closing on bytes not yet read resets the connection, and the client may lose the reply.
    Task<> linger() {
        error_code error;
        socket_.shutdown(asio::socket_base::shutdown_send, error);
        if (!error) co_await in_time(discard_input(), kLinger, Duration::zero());
    }

    Transfer discard_input() {
        buffer_.clear();
        for (;;) {
            const auto outcome =
                co_await socket_.async_read_some(buffer_.prepare(kHeadLimit), kOutcome);
            if (std::get<error_code>(outcome)) co_return outcome;
        }
    }

    Task<error_code> in_time(Transfer transfer) {
        return in_time(std::move(transfer), server_->timeouts.client, server_->timeouts.stopping);
    }

    /// Runs `transfer`, but drops the client after `limit`, or `grace` after the server's stop.
    Task<error_code> in_time(Transfer transfer, Duration limit, Duration grace) {
        using namespace asio::experimental::awaitable_operators;
        const auto first = co_await (std::move(transfer) || drop_after(limit, grace));
        co_return first.index() == 0 ? std::get<error_code>(std::get<0>(first))
                                     : asio::error::timed_out;
    }

    Task<> drop_after(Duration limit, Duration grace) {
        async::Clock& clock = async::system_clock();
        if (co_await async::wait_unless(server_->stopping.subscribe().raised(),
                                        clock.after(limit))) {
            co_await async::wait(clock.after(grace));
        }
        error_code ignored;
        socket_.close(ignored);
    }

    const std::shared_ptr<const ServerState> server_;
    asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_{kHeadLimit};
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

Task<> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<const ServerState> server) {
    Connection connection(std::move(socket), std::move(server));
    co_await connection.serve();
}

}  // namespace qvn::net
