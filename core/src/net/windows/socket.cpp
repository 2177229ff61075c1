#include "net/socket.h"

#include <mstcpip.h>

namespace qvn::net {

using boost::asio::ip::tcp;

namespace {

// Windows 10 1709 and later read each setting of the keepalive. MinGW's headers do not name them.
constexpr int kIdleSecondsOption = 3;  // TCP_KEEPALIVE, or TCP_KEEPIDLE
constexpr int kProbesOption = 16;      // TCP_KEEPCNT
constexpr int kIntervalOption = 17;    // TCP_KEEPINTVL

constexpr DWORD kIdleSeconds = 30;
constexpr DWORD kSecondsBetweenProbes = 10;
constexpr DWORD kProbes = 3;

bool set_tcp_option(NativeSocket socket, int option, DWORD value) {
    return setsockopt(socket, IPPROTO_TCP, option, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

boost::system::error_code try_bind(tcp::acceptor& acceptor, const tcp::endpoint& address,
                                   BOOL exclusive) {
    setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    boost::system::error_code error;
    acceptor.bind(address, error);
    return error;
}

}  // namespace

void keep_from_children(NativeSocket socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

void keep_alive(NativeSocket socket) {
    const BOOL on = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    if (set_tcp_option(socket, kIdleSecondsOption, kIdleSeconds) &&
        set_tcp_option(socket, kIntervalOption, kSecondsBetweenProbes) &&
        set_tcp_option(socket, kProbesOption, kProbes)) {
        return;
    }
    // Older systems send ten probes, and take only the times, so these come closer together to end
    // as soon.
    constexpr DWORD kFixedProbes = 10;
    tcp_keepalive times{.onoff = 1,
                        .keepalivetime = kIdleSeconds * 1000,
                        .keepaliveinterval = kSecondsBetweenProbes * kProbes * 1000 / kFixedProbes};
    DWORD returned = 0;
    WSAIoctl(socket, SIO_KEEPALIVE_VALS, &times, sizeof times, nullptr, 0, &returned, nullptr,
             nullptr);
}

boost::system::error_code bind_alone(tcp::acceptor& acceptor, const tcp::endpoint& address) {
    // Closed connections that linger can refuse an exclusive bind. A plain one gets past them, and
    // still fails beside a listener. SO_REUSEADDR is no way out: here it takes over a port in use.
    const auto error = try_bind(acceptor, address, TRUE);
    return error ? try_bind(acceptor, address, FALSE) : error;
}

}  // namespace qvn::net
