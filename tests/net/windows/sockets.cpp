/*
 * Finds this process's IPv4 connections to a port by trying handle values in turn, and reads back
 * the keep-alive settings of those that match.
 */
#include "net/sockets.h"

#include <winsock2.h>

#include <ws2tcpip.h>

namespace qvn::net {
namespace {

// Named by Windows 10 1709 and later, though not by MinGW's headers.
constexpr int kIdleSecondsOption = 3;
constexpr int kProbesOption = 16;
constexpr int kIntervalOption = 17;

/// Handles are multiples of four, and a test's few are among the first.
constexpr std::uintptr_t kHandlesSearched = 1 << 16;

// Gives -1 when the option can't be read, which `on` takes as false and the other fields pass on.
int option(SOCKET socket, int level, int name) {
    DWORD value = 0;
    int size = sizeof value;
    if (getsockopt(socket, level, name, reinterpret_cast<char*>(&value), &size) != 0) return -1;
    return static_cast<int>(value);
}

}  // namespace

std::vector<KeepAlive> keepalive_towards(std::uint16_t port) {
    std::vector<KeepAlive> found;
    for (std::uintptr_t handle = 4; handle < kHandlesSearched; handle += 4) {
        const auto socket = static_cast<SOCKET>(handle);
        sockaddr_storage peer{};
        int size = sizeof peer;
        // This fails for a number that is no socket and for a socket without a peer, so unused
        // handles and listeners drop out here.
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        // The port is in network order, and is looked at only once the family has shown the
        // address to be IPv4.
        if (peer.ss_family != AF_INET ||
            ntohs(reinterpret_cast<sockaddr_in&>(peer).sin_port) != port) {
            continue;
        }
        found.push_back({.on = option(socket, SOL_SOCKET, SO_KEEPALIVE) == 1,
                         .idle = option(socket, IPPROTO_TCP, kIdleSecondsOption),
                         .interval = option(socket, IPPROTO_TCP, kIntervalOption),
                         .probes = option(socket, IPPROTO_TCP, kProbesOption)});
    }
    return found;
}

}  // namespace qvn::net
