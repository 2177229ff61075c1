/*
 * Trims, splits, compares, parses and escapes text. Trimming and quoting walk the text one decoded
 * character at a time through `utf8::first`, while the rest work on single bytes. What `trim` and
 * `split` return are views into the caller's text, so they must not outlive it.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/utf8.h"

namespace qvn::text {
namespace {

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view trim(std::string_view text) {
    // Both start at the end, so text that is empty or all white space yields an empty view.
    std::size_t begin = text.size();
    std::size_t end = text.size();
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Character next = utf8::first(text.substr(at));
        if (!utf8::is_white_space(next.code)) {
            begin = std::min(begin, at);
            // Moves on with each character that is not white space, so inner gaps stay: " a b "
            // gives begin 1 and end 4.
            end = at + next.size;
        }
        at += next.size;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return pieces;
        text.remove_prefix(end + 1);
    }
}

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), lower);
    return lowered;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lower, lower);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    // `from_chars` takes no plus sign itself. Only one is dropped, so "++1" fails, and so does
    // "+-1".
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.begin(), text.end(), value);
    // A number beyond 64 bits sets `error`; "12x" leaves `stop` at the "x".
    if (error != std::errc{} || stop != text.end()) return std::nullopt;
    return value;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, ""));
}

std::string quoted(std::string_view text) {
    std::string shown = "\"";
    while (!text.empty()) {
        const utf8::Character next = utf8::first(text);
        text.remove_prefix(next.size);
        switch (next.code) {
        case '"': shown += "\\\""; break;
        case '\\': shown += "\\\\"; break;
        case '\0': shown += "\\0"; break;
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        default:
            if (utf8::is_control(next.code)) {
                shown += fmt::format("\\u{{{:x}}}", std::uint32_t{next.code});
            } else {
                // An invalid sequence arrives here as U+FFFD, so the result is valid UTF-8
                // whatever the input.
                utf8::append(shown, next.code);
            }
        }
    }
    return shown + '"';
}

}  // namespace qvn::text
