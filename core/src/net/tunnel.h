#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "async/task.h"
#include "net/transport.h"

namespace qvn::net {

/// A stream of bytes to a server, over a connection that libcurl has made: through the proxy and,
/// for https, under TLS. One read and one write may be under way at a time.
class Tunnel {
public:
    static Task<Result<Tunnel>> open(std::shared_ptr<Transport> transport, Url url);

    Tunnel(Tunnel&&) noexcept = default;
    ~Tunnel() { close(); }

    /// Waits for at least one byte. Fails once the connection has ended and all it brought is read.
    Task<Result<std::size_t>> read(std::span<char> room);

    /// Waits until all of `bytes` are sent or the connection has ended, which only `read` reports:
    /// what arrived before the end, a close message above all, must not be lost to a failed write.
    Task<> write(std::string bytes);

    /// Drops the connection. What waits on it fails.
    void close();

private:
    class Job;

    Tunnel(std::shared_ptr<Transport> transport, std::shared_ptr<Job> job)
        : transport_(std::move(transport)), job_(std::move(job)) {}

    std::shared_ptr<Transport> transport_;
    std::shared_ptr<Job> job_;
};

}  // namespace qvn::net
