/*
 * Raises broken invariants as exceptions and turns caught exceptions into logged errors. `panic`
 * puts the place into the message, and `log_failure` rethrows what was captured to learn its type.
 */
#include "base/panic.h"

#include <cstdio>
#include <stdexcept>

#include "base/log.h"

namespace qvn {
namespace {

constexpr Logger kLog{"quillvane"};

struct Panic : std::logic_error {
    using logic_error::logic_error;
};

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Panic& own) {
        return own.what();
    } catch (const std::exception& foreign) {
        return fmt::format("panicked at an unknown place:\n{}", foreign.what());
    } catch (...) {
        return "panicked at an unknown place";
    }
}

}  // namespace

void panic(std::string_view what, std::source_location where) {
    throw Panic(fmt::format("panicked at {}:{}:{}:\n{}", where.file_name(), where.line(),
                            where.column(), what));
}

Error log_failure(const std::exception_ptr& failure) {
    Error error{describe(failure)};
    kLog.error("panic: {}", error);
    // Standard error gets the message even when no sink is installed.
    std::fprintf(stderr, "%s\n", error.message.c_str());
    return error;
}

}  // namespace qvn
