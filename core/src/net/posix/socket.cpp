#include "net/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace qvn::net {

using boost::asio::ip::tcp;

void keep_from_children(NativeSocket socket) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);
}

void keep_alive(NativeSocket socket) {
    constexpr int kOn = 1;
    constexpr int kIdleSeconds = 30;
    constexpr int kSecondsBetweenProbes = 10;
    constexpr int kProbes = 3;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &kOn, sizeof kOn);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kIdleSeconds, sizeof kIdleSeconds);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kSecondsBetweenProbes,
               sizeof kSecondsBetweenProbes);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kProbes, sizeof kProbes);
}

boost::system::error_code bind_alone(tcp::acceptor& acceptor, const tcp::endpoint& address) {
    boost::system::error_code error;
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(address, error);
    return error;
}

}  // namespace qvn::net
