#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

/// The first character of a text.
struct Character {
    char32_t code;     ///< `kReplacement` when not valid.
    std::size_t size;  ///< The bytes that it takes; at least 1.
    bool valid;
};

/// Decodes the start of `text`, which must not be empty. Overlong forms, surrogates and values
/// beyond U+10FFFF are not valid.
Character first(std::string_view text);

void append(std::string& text, char32_t code);

bool is_valid(std::string_view bytes);

/// `bytes` with each invalid sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);

/// Unicode's White_Space property.
bool is_white_space(char32_t code);

/// U+0000 to U+001F and U+007F to U+009F.
constexpr bool is_control(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace qvn::utf8
