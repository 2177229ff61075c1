#pragma once

#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace qvn::json {

/// Why a text could not be read, and where. `fmt` shows "{message} at line {} column {}".
struct JsonReadError {
    enum class Kind {
        syntax,  ///< The text is not one well-formed JSON value.
        data,    ///< It is so far, but it does not fit the record.
    };

    Kind kind = Kind::syntax;
    std::string message;
    std::size_t line = 0;    ///< From 1; 0 when the failure has no position.
    std::size_t column = 0;  ///< The bytes read on that line, the faulty one included.
    std::string path;        ///< The keys that lead to the failure, joined by dots; may be empty.

    bool operator==(const JsonReadError&) const = default;
};

}  // namespace qvn::json

template <>
struct fmt::formatter<qvn::json::JsonReadError> : fmt::formatter<std::string_view> {
    auto format(const qvn::json::JsonReadError& error, format_context& out) const {
        if (error.line == 0) return fmt::format_to(out.out(), "{}", error.message);
        return fmt::format_to(out.out(), "{} at line {} column {}", error.message, error.line,
                              error.column);
    }
};
