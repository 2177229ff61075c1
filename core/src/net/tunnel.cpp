#include "net/tunnel.h"

#include <array>
#include <optional>

#include "async/event.h"

namespace qvn::net {
namespace {

/// Reading pauses while this much waits, so a slow reader holds the server back.
constexpr std::size_t kReadAhead = 64_KiB;
constexpr std::size_t kReadPiece = 16_KiB;

/// What the loop's thread and the tunnel's owner pass each other.
struct Pipe {
    bool connected = false;
    std::string received;
    std::string unsent;
    /// Why nothing more will be received or sent.
    std::optional<Error> end;
};

}  // namespace

class Tunnel::Job final : public CurlJob {
public:
    Guarded<Pipe> pipe;

    /// Waits until `ready` holds for the pipe, or the connection has ended.
    Task<> until(bool (*ready)(const Pipe&)) {
        const auto take = [this, ready] {
            const auto now = pipe.lock();
            return ready(*now) || now->end;
        };
        return async::wait({take, &waiters_});
    }

    void end(Error reason) {
        if (const auto now = pipe.lock(); !now->end) now->end = std::move(reason);
        waiters_.wake_all();
    }

private:
    void finish(CURLcode code) override {
        if (code != CURLE_OK) return end(describe(code));
        curl_easy_getinfo(handle(), CURLINFO_ACTIVESOCKET, &socket_);
        pipe.lock()->connected = true;
    }

    void pump(std::vector<curl_waitfd>& waits) override {
        if (const auto now = pipe.lock(); now->connected && !now->end) {
            // Receiving comes first: the peer's last words may tell why sending is about to fail.
            receive(*now);
            send(*now);
            short events = 0;
            if (now->received.size() < kReadAhead) events |= CURL_WAIT_POLLIN;
            if (!now->unsent.empty()) events |= CURL_WAIT_POLLOUT;
            if (events != 0 && !now->end) waits.push_back({socket_, events, 0});
        }
        waiters_.wake_all();
    }

    /// Goes on until libcurl would block: TLS may hold bytes that the socket no longer shows.
    void receive(Pipe& now) {
        std::array<char, kReadPiece> piece{};
        while (now.received.size() < kReadAhead && !now.end) {
            std::size_t size = 0;
            const CURLcode code = curl_easy_recv(handle(), piece.data(), piece.size(), &size);
            if (code == CURLE_AGAIN) return;
            if (code != CURLE_OK) {
                now.end = describe(code);
            } else if (size == 0) {
                now.end = Error{"the server closed the connection"};
            } else {
                now.received.append(piece.data(), size);
            }
        }
    }

    void send(Pipe& now) {
        while (!now.unsent.empty() && !now.end) {
            std::size_t size = 0;
            const CURLcode code =
                curl_easy_send(handle(), now.unsent.data(), now.unsent.size(), &size);
            if (code == CURLE_AGAIN) return;
            if (code != CURLE_OK) now.end = describe(code);
            now.unsent.erase(0, size);
        }
    }

    curl_socket_t socket_ = CURL_SOCKET_BAD;
    async::WaitList waiters_;
};

Task<Result<Tunnel>> Tunnel::open(std::shared_ptr<Transport> transport, Url url) {
    const auto job = std::make_shared<Job>();
    CO_TRY(transport->aim(*job, url));
    job->set(CURLOPT_CONNECT_ONLY, 1L);
    job->set(CURLOPT_HTTPPROXYTUNNEL, 1L);

    Tunnel tunnel(transport, job);
    transport->loop().start(job);
    co_await job->until([](const Pipe& pipe) { return pipe.connected; });
    if (const auto pipe = job->pipe.lock(); !pipe->connected) co_return std::unexpected(*pipe->end);
    co_return tunnel;
}

Task<Result<std::size_t>> Tunnel::read(std::span<char> room) {
    co_await job_->until([](const Pipe& pipe) { return !pipe.received.empty(); });
    const auto pipe = job_->pipe.lock();
    if (pipe->received.empty()) co_return std::unexpected(*pipe->end);
    if (pipe->received.size() >= kReadAhead) transport_->loop().wake();
    const std::size_t size = pipe->received.copy(room.data(), room.size());
    pipe->received.erase(0, size);
    co_return size;
}

Task<> Tunnel::write(std::string bytes) {
    job_->pipe.lock()->unsent += bytes;
    transport_->loop().wake();
    co_await job_->until([](const Pipe& pipe) { return pipe.unsent.empty(); });
}

void Tunnel::close() {
    if (!job_) return;
    job_->end(Error{"the connection is closed"});
    transport_->loop().release(*job_);
}

}  // namespace qvn::net
