#pragma once

#include <cstdint>
#include <vector>

/// This program's own sockets, as the system holds them.
namespace qvn::net {

/// What a socket's keepalive reads back as. Times are in seconds; one that the system does not read
/// back is -1.
struct KeepAlive {
    bool on = false;
    int idle = 0;
    int interval = 0;
    int probes = 0;

    bool operator==(const KeepAlive&) const = default;
};

/// The keepalive of each socket of this program that is connected to `port` on this machine.
std::vector<KeepAlive> keepalive_towards(std::uint16_t port);

}  // namespace qvn::net
