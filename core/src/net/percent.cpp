#include "net/percent.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

namespace qvn::net::percent {

std::string encode(std::string_view text, std::string_view escaped) {
    std::string encoded;
    for (const char c : text) {
        if (c >= ' ' && c <= '~' && !escaped.contains(c)) {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", static_cast<std::uint8_t>(c));
        }
    }
    return encoded;
}

std::string decode(std::string_view text) {
    std::string decoded;
    while (!text.empty()) {
        std::uint8_t byte = 0;
        const bool escape = text.size() >= 3 && text[0] == '%' &&
                            std::from_chars(&text[1], &text[1] + 2, byte, 16).ptr == &text[1] + 2;
        decoded += escape ? static_cast<char>(byte) : text[0];
        text.remove_prefix(escape ? 3 : 1);
    }
    return decoded;
}

}  // namespace qvn::net::percent
