#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "net/http_client.h"

namespace qvn::net {

/// Why a websocket was not opened.
struct ConnectError {
    std::string message;
    /// The status of an HTTP answer that refused the upgrade.
    std::optional<std::uint16_t> status;
};

struct Message {
    enum class Kind { text, binary, close };

    Kind kind;
    std::string data;
    /// Of a close message that carries one.
    std::optional<std::uint16_t> close_code;
};

/// The client's end of a websocket, for listening. It belongs to the task that connected it, and
/// destroying it drops the connection.
class WebSocket {
public:
    static constexpr std::size_t kMessageLimit = 16_MiB;

    /// Opens a "ws" or "wss" address with the client's user agent, proxies, roots and timeouts.
    /// Redirects are not followed. `async::unless` abandons the attempt at once.
    static Task<Result<WebSocket, ConnectError>> connect(HttpClient client, Url url,
                                                         Headers headers = {});

    WebSocket(WebSocket&&) noexcept = default;
    ~WebSocket();

    /// Waits, without a time limit, for the next message, and answers pings meanwhile. Nothing
    /// follows a close message or a failure. A read that `async::unless` stops loses nothing.
    Task<Result<Message>> read();

    /// Sends a close message without a code, and waits a moment at most for the peer's.
    Task<> close();

private:
    class Session;

    explicit WebSocket(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    std::shared_ptr<Session> session_;
};

}  // namespace qvn::net

template <>
struct fmt::formatter<qvn::net::ConnectError> : fmt::formatter<std::string_view> {
    auto format(const qvn::net::ConnectError& error, format_context& out) const {
        return formatter<std::string_view>::format(error.message, out);
    }
};
