#pragma once

#include <string>
#include <string_view>

namespace qvn::test {

/// A length-delimited protocol-buffer field with a number below 16.
inline std::string field(int number, std::string_view bytes) {
    std::string out{static_cast<char>(number << 3 | 2)};
    std::size_t size = bytes.size();
    for (; size >= 0x80; size >>= 7) out += static_cast<char>(size | 0x80);
    return out.append(1, static_cast<char>(size)).append(bytes);
}

/// One record of a `product.db`.
inline std::string product(std::string_view code, std::string_view path) {
    return field(1, field(1, "uid") + field(2, code) + field(3, field(1, path) + field(13, "_x_")));
}

}  // namespace qvn::test
