/*
 * Converts between bytes and Base64 text through libsodium, with one shared variant so that
 * `decode` reads what `encode` writes.
 */
#include "base/base64.h"

#include <sodium.h>

namespace qvn::base64 {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

std::string encode(std::string_view bytes) {
    // The reported length counts a terminator: 3 bytes need 4 characters and 1 more, so 5.
    std::string text(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kVariant);
    text.pop_back();  // The terminator.
    return text;
}

std::optional<std::string> decode(std::string_view text) {
    std::string bytes(text.size(), '\0');
    std::size_t size = 0;
    // With a null end pointer, libsodium also fails when text is left over after the Base64.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), "\r\n", &size, nullptr, kVariant) != 0) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace qvn::base64
