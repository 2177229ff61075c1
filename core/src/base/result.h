#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace qvn {

/// A failure as a value: a text for people and, when the system reported it, a code for programs.
struct Error {
    std::string message;
    std::error_code code;

    /// The same failure with "`doing`: " in front of its text.
    template <class... Args>
    Error context(fmt::format_string<Args...> doing, Args&&... args) const {
        return {fmt::format(doing, std::forward<Args>(args)...) + ": " + message, code};
    }

    bool not_found() const { return code == std::errc::no_such_file_or_directory; }

    bool operator==(const Error&) const = default;
};

/// A value or the reason that there is none. No exception crosses a module's boundary.
template <class T, class E = Error>
using Result = std::expected<T, E>;

/// A failed `Result`: `return fail("{} is not a port", text);`
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> message, Args&&... args) {
    return std::unexpected(Error{fmt::format(message, std::forward<Args>(args)...)});
}

/// Passes a success through and puts context in front of a failure:
/// `TRY(context(fs::create_folders(folder), "creating {}", folder));`
template <class T, class... Args>
Result<T> context(Result<T> result, fmt::format_string<Args...> doing, Args&&... args) {
    if (result) return result;
    return std::unexpected(result.error().context(doing, std::forward<Args>(args)...));
}

/// The outer failure, or else the inner result.
template <class T>
Result<T> flatten(Result<Result<T>> nested) {
    if (!nested) return std::unexpected(std::move(nested).error());
    return *std::move(nested);
}

}  // namespace qvn

template <>
struct fmt::formatter<qvn::Error> : fmt::formatter<std::string_view> {
    auto format(const qvn::Error& error, format_context& out) const {
        return formatter<std::string_view>::format(error.message, out);
    }
};

/// The value of a `Result`; a failure returns from the enclosing function instead.
#define TRY(...) QVN_TRY(return, QVN_JOIN(tried_, __COUNTER__), __VA_ARGS__)

/// `TRY` inside a coroutine.
#define CO_TRY(...) QVN_TRY(co_return, QVN_JOIN(tried_, __COUNTER__), __VA_ARGS__)

// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVN_TRY(leave, result, ...)                                    \
    ({                                                                 \
        auto result = (__VA_ARGS__);                                   \
        if (!result) leave std::unexpected(std::move(result).error()); \
        std::move(result).value();                                     \
    })
// NOLINTEND(bugprone-macro-parentheses)

#define QVN_JOIN(a, b) QVN_JOIN_EXPANDED(a, b)
#define QVN_JOIN_EXPANDED(a, b) a##b
