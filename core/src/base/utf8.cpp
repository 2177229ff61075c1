/*
 * Decodes and encodes UTF-8. `first` reads one character, and `is_valid` and `lossy` call it in a
 * loop, dropping the bytes that it reports; the loops end because that size is never 0.
 */
#include "base/utf8.h"

namespace qvn::utf8 {

Character first(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) return {lead, 1, true};
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only begin overlong forms, and
    // leads above 0xF4 would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {kReplacement, 1, false};

    // Narrowing the second byte's range is what rules out overlong forms and surrogates.
    unsigned lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the lead's own bits of the code: for 0xE2 the size is 3 and the mask 0x0F, which
    // leaves 2.
    char32_t code = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        // Past the end a 0 takes the byte's place and fails the range check, so a cut-off
        // character is invalid.
        const unsigned byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        // The byte that does not fit is left out of the size, since it may begin the next
        // character.
        if (byte < lowest || byte > highest) return {kReplacement, i, false};
        code = code << 6 | (byte & 0x3F);
        lowest = 0x80;
        highest = 0xBF;
    }
    return {code, size, true};
}

void append(std::string& text, char32_t code) {
    constexpr unsigned kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    // Counts the bytes after the lead: U+20AC passes two of the tests and becomes 0xE2 0x82 0xAC.
    int trailing = (code >= 0x80) + (code >= 0x800) + (code >= 0x10000);
    text += static_cast<char>(kLeadMarks[trailing] | code >> (6 * trailing));
    while (trailing-- > 0) text += static_cast<char>(0x80 | (code >> (6 * trailing) & 0x3F));
}

bool is_valid(std::string_view bytes) {
    while (!bytes.empty()) {
        const Character next = first(bytes);
        if (!next.valid) return false;
        bytes.remove_prefix(next.size);
    }
    return true;
}

std::string lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Character next = first(bytes);
        append(text, next.code);
        bytes.remove_prefix(next.size);
    }
    return text;
}

bool is_white_space(char32_t code) {
    constexpr std::u32string_view kSingles = U" \x85\xA0\u1680\u2028\u2029\u202F\u205F\u3000";
    return (code >= '\t' && code <= '\r') || (code >= 0x2000 && code <= 0x200A) ||
           kSingles.contains(code);
}

}  // namespace qvn::utf8
