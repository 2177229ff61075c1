/*
 * Collects the bytes that arrive on standard input and hands them out as whole lines, keeping an
 * unfinished rest for later calls.
 */
#include "line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace qvn::sandbox {

std::optional<std::string> LineReader::read(std::chrono::nanoseconds patience) {
    // Reads once at most, so a chunk without a line feed gives no line yet.
    if (!closed_ && !pending_.contains('\n')) receive(patience);
    const auto end = pending_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

void LineReader::receive(std::chrono::nanoseconds patience) {
    using namespace std::chrono_literals;
    patience = std::max(patience, 0ns);
    const timespec timeout{.tv_sec = patience / 1s, .tv_nsec = (patience % 1s).count()};
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN};
    if (ppoll(&input, 1, &timeout, nullptr) <= 0) return;

    std::array<char, 4096> buffer;
    const auto count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count > 0) {
        pending_.append(buffer.data(), count);
    } else if (count == 0 || errno != EINTR) {
        closed_ = true;
        // Here `pending_` holds no line feed, so this completes a last unfinished line: "abc" at
        // the end of input is still handed out.
        if (!pending_.empty()) pending_ += '\n';
    }
}

}  // namespace qvn::sandbox
