#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/result.h"

namespace qvn::api {

/// Why a call to the service failed. `fmt` shows "503 busy" when the service gave a code,
/// "502: Bad Gateway" when it did not, and the message alone when there is no status.
struct ApiError {
    /// That of an answer outside 200..299. None when there was no answer, or its body did not
    /// arrive whole or was not the expected record.
    std::optional<std::uint16_t> status;
    std::optional<std::string> code;  ///< The service's machine-readable "error".
    std::string message;
    std::optional<std::uint64_t> retry_after;  ///< Seconds.

    /// A failure of the transport.
    static ApiError from_http(Error error) { return {.message = std::move(error.message)}; }

    bool operator==(const ApiError&) const = default;
};

template <class T>
using ApiResult = Result<T, ApiError>;

/// A failed call without a status: `co_return api::fail_call("asked for {}, got {}", a, b);`
template <class... Args>
std::unexpected<ApiError> fail_call(fmt::format_string<Args...> message, Args&&... args) {
    return std::unexpected(ApiError{.message = fmt::format(message, std::forward<Args>(args)...)});
}

}  // namespace qvn::api

template <>
struct fmt::formatter<qvn::api::ApiError> : fmt::formatter<std::string_view> {
    auto format(const qvn::api::ApiError& error, format_context& out) const {
        if (!error.status) return fmt::format_to(out.out(), "{}", error.message);
        if (error.code) return fmt::format_to(out.out(), "{} {}", *error.status, *error.code);
        return fmt::format_to(out.out(), "{}: {}", *error.status, error.message);
    }
};
