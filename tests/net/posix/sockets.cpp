/*
 * Finds this process's connections to a port by trying descriptor numbers in turn, then reads the
 * keepalive options of those that match.
 */
#include "net/sockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace qvn::net {
namespace {

// The value stays -1 if the system refuses the option.
int option(int socket, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(socket, level, name, &value, &size);
    return value;
}

}  // namespace

std::vector<KeepAlive> keepalive_towards(std::uint16_t port) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    std::vector<KeepAlive> found;
    // The cap bounds the scan where the descriptor limit is huge or infinite.
    for (int socket = 0; socket < static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536));
         ++socket) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        // Fails for numbers that are closed, not sockets, or not connected, which skips them.
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        // Connections over IPv6 are passed over.
        if (peer.ss_family != AF_INET ||
            ntohs(reinterpret_cast<sockaddr_in&>(peer).sin_port) != port) {
            continue;
        }
        found.push_back({.on = option(socket, SOL_SOCKET, SO_KEEPALIVE) == 1,
                         .idle = option(socket, IPPROTO_TCP, TCP_KEEPIDLE),
                         .interval = option(socket, IPPROTO_TCP, TCP_KEEPINTVL),
                         .probes = option(socket, IPPROTO_TCP, TCP_KEEPCNT)});
    }
    return found;
}

}  // namespace qvn::net
