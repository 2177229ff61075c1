#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::text {

/// `text` without Unicode white space at either end.
std::string_view trim(std::string_view text);

/// The pieces between separators, empty ones included; there is always at least one.
std::vector<std::string_view> split(std::string_view text, char separator);

std::string ascii_lower(std::string_view text);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

/// An optional "+" and decimal digits that fit in 64 bits; none for anything else.
std::optional<std::uint64_t> parse_u64(std::string_view text);

/// Two lower-case hexadecimal digits a byte.
std::string hex(std::span<const std::uint8_t> bytes);

/// `text` in double quotes, with quotes, backslashes and control characters escaped, as error
/// messages show a value that they refuse.
std::string quoted(std::string_view text);

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace qvn::text
