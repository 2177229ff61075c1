/*
 * Formats log entries and hands them to one process-wide sink. `install` swaps filter and sink
 * together under a mutex, and `write` holds that mutex from the filter check until the sink
 * returns, which keeps entries of several threads apart. A sink must therefore never log, as the
 * mutex is not recursive.
 */
#include "base/log.h"

#include <array>
#include <cstdio>
#include <memory>

#include "base/fs.h"
#include "base/guarded.h"
#include "base/time.h"

namespace qvn::logging {
namespace {

struct Settings {
    Filter filter;
    Sink sink;
};

Guarded<Settings>& settings() {
    // Never destroyed: a thread left running at exit may still log.
    static auto& instance = *new Guarded<Settings>;
    return instance;
}

std::string level_text(Level level, bool colour) {
    // Both arrays follow the order of `Level` and have no element for `off`, so no entry may be
    // written at that level.
    constexpr std::array kNames = {"TRACE", "DEBUG", " INFO", " WARN", "ERROR"};
    constexpr std::array kAnsiColours = {35, 34, 32, 33, 31};
    const auto index = std::to_underlying(level);
    if (!colour) return kNames[index];
    return fmt::format("\x1b[{}m{}\x1b[0m", kAnsiColours[index], kNames[index]);
}

}  // namespace

Result<Sink> file_sink(const Path& file) {
    // `std::function` needs a copyable callable, but `OutputFile` can only be moved, so the copies
    // share one.
    auto out = std::make_shared<fs::OutputFile>(TRY(fs::OutputFile::create(file)));
    return Sink{[out](std::string_view entry) {
        if (const auto written = out->write(entry); !written) {
            std::fprintf(stderr, "couldn't write to the log: %s\n",
                         written.error().message.c_str());
        }
    }};
}

Sink standard_output_sink(bool colour) {
    const auto print = [](std::string_view entry) {
        std::fwrite(entry.data(), 1, entry.size(), stdout);
        std::fflush(stdout);
    };
    return {print, colour};
}

void install(Filter filter, Sink sink) {
    *settings().lock() = {std::move(filter), std::move(sink)};
}

void write(Level level, std::string_view target, fmt::string_view message, fmt::format_args args) {
    const auto current = settings().lock();
    // Refused entries return here, before any formatting is paid for.
    if (!current->sink.write || !current->filter.passes(level, target)) return;
    current->sink.write(
        fmt::format("{} {} {}: {}\n", format_rfc3339(std::chrono::system_clock::now()),
                    level_text(level, current->sink.colour), target, fmt::vformat(message, args)));
}

}  // namespace qvn::logging
