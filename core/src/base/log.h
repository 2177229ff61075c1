#pragma once

#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "base/log_filter.h"
#include "base/path.h"
#include "base/result.h"

namespace qvn {
namespace logging {

/// Where entries go. Each arrives whole, line feed included, and never two at once.
struct Sink {
    std::function<void(std::string_view entry)> write;
    bool colour = false;
};

/// Creates or empties `file`. Writes are unbuffered, and other programs may read it meanwhile.
Result<Sink> file_sink(const Path& file);

Sink standard_output_sink(bool colour);

/// Sets the process's filter and sink. Until then nothing is logged.
void install(Filter filter, Sink sink);

void write(Level level, std::string_view target, fmt::string_view message, fmt::format_args args);

}  // namespace logging

/// A module's way to log: `constexpr Logger kLog{"qvn::app::queue"};`, then `kLog.warn(...)`.
struct Logger {
    std::string_view target;

    template <class... Args>
    void debug(fmt::format_string<Args...> message, Args&&... args) const {
        logging::write(logging::Level::debug, target, message, fmt::make_format_args(args...));
    }

    template <class... Args>
    void info(fmt::format_string<Args...> message, Args&&... args) const {
        logging::write(logging::Level::info, target, message, fmt::make_format_args(args...));
    }

    template <class... Args>
    void warn(fmt::format_string<Args...> message, Args&&... args) const {
        logging::write(logging::Level::warn, target, message, fmt::make_format_args(args...));
    }

    template <class... Args>
    void error(fmt::format_string<Args...> message, Args&&... args) const {
        logging::write(logging::Level::error, target, message, fmt::make_format_args(args...));
    }
};

}  // namespace qvn
