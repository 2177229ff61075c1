/*
 * Recognizes HTTP tokens and checks a Content-Type value against its grammar, from left to right.
 * The helpers consume a shared view, so they chain with && and stop at the first mismatch. A
 * failed one may leave the view partly consumed, and the whole value is then given up.
 */
#include "net/field_syntax.h"

#include <algorithm>

#include "base/text.h"

namespace qvn::net {
namespace {

bool is_token_character(char c) {
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return text::is_ascii_letter(c) || text::is_ascii_digit(c) || kMarks.contains(c);
}

// Each of these moves `rest` past what it names, and tells whether that was there.

bool take(std::string_view& rest, char mark) {
    if (!rest.starts_with(mark)) return false;
    rest.remove_prefix(1);
    return true;
}

bool take_token(std::string_view& rest) {
    const auto size = std::ranges::find_if_not(rest, is_token_character) - rest.begin();
    rest.remove_prefix(size);
    return size > 0;
}

bool take_quoted(std::string_view& rest) {
    if (!take(rest, '"')) return false;
    while (!take(rest, '"')) {
        // An escaped character is skipped with its backslash, so an escaped quote does not close
        // the string.
        take(rest, '\\');
        if (rest.empty()) return false;
        rest.remove_prefix(1);
    }
    return true;
}

bool take_parameter(std::string_view& rest) {
    // Trying the quoted form second works because a failed take_token has consumed nothing.
    return take_token(rest) && take(rest, '=') && (take_token(rest) || take_quoted(rest));
}

}  // namespace

bool is_token(std::string_view word) {
    return take_token(word) && word.empty();
}

std::optional<std::string> media_type(std::string_view content_type) {
    std::string_view rest = content_type;
    if (!take_token(rest) || !take(rest, '/') || !take_token(rest)) return std::nullopt;
    const std::string_view type = content_type.substr(0, content_type.size() - rest.size());

    while (!(rest = text::trim(rest)).empty()) {
        if (!take(rest, ';')) return std::nullopt;
        rest = text::trim(rest);
        // Empty parameters pass, so "a/b;;" gives "a/b", while "a/b; c" fails for want of "=".
        const bool left_empty = rest.empty() || rest.starts_with(';');
        if (!left_empty && !take_parameter(rest)) return std::nullopt;
    }
    return text::ascii_lower(type);
}

}  // namespace qvn::net
