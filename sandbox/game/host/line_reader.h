#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qvn::sandbox {

/// Lines of the standard input, without ever blocking past the next frame.
class LineReader {
public:
    /// The next whole line without its line feed, waiting up to `patience` for more input.
    std::optional<std::string> read(std::chrono::nanoseconds patience);

    /// Whether the input has ended and every line of it was read.
    bool exhausted() const { return closed_ && pending_.empty(); }

private:
    void receive(std::chrono::nanoseconds patience);

    std::string pending_;
    bool closed_ = false;
};

}  // namespace qvn::sandbox
