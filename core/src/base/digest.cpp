/*
 * Hashes a whole byte string with one libsodium call and returns the 32 raw bytes, not hex.
 */
#include "base/digest.h"

#include <sodium.h>

namespace qvn {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    return digest;
}

}  // namespace qvn
