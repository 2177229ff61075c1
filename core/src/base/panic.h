#pragma once

#include <exception>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace qvn {

/// Reports a broken invariant: ends the task or thread in which it happens, and that one alone.
[[noreturn]] void panic(std::string_view what,
                        std::source_location where = std::source_location::current());

/// Logs an exception that reached the edge of a task or thread as "panic: ...", repeats it on
/// standard error and returns its description.
Error log_failure(const std::exception_ptr& failure);

/// Runs `work`; a failure that escapes it is logged and becomes the error.
template <class Work>
auto contain_failure(Work&& work) -> Result<std::invoke_result_t<Work&>> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            return {};
        } else {
            return Result<std::invoke_result_t<Work&>>(std::in_place, work());
        }
    } catch (...) {
        return std::unexpected(log_failure(std::current_exception()));
    }
}

}  // namespace qvn
