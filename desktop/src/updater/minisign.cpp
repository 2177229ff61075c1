/*
 * Decodes minisign key and signature files and checks their Ed25519 signatures with libsodium. A
 * PublicKey is first made by decode, which starts the library and fixes the key's length, so
 * verify relies on both. Verification compares the key's id, then checks the content, then the
 * trusted comment, and yields that comment only after all three.
 */
#include "updater/minisign.h"

#include <optional>
#include <vector>

#include <sodium.h>

#include "base/base64.h"
#include "base/text.h"

namespace quillvane::updater::minisign {
namespace {

constexpr std::string_view kUntrustedComment = "untrusted comment: ";
constexpr std::string_view kTrustedComment = "trusted comment: ";

// The two differ only in case: "Ed" signs the content itself, "ED" its BLAKE2b-512 digest.
constexpr std::string_view kEd25519 = "Ed";
constexpr std::string_view kEd25519OverBlake2b = "ED";
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kKeyIdBytes = 8;

/// The second line of a key file or of a signature file.
struct Record {
    // These fields hold raw bytes, not text. A key's record takes 2 + 8 + 32 = 42 bytes, a
    // signature's 2 + 8 + 64 = 74.
    std::string algorithm;
    std::string key_id;
    std::string value;
};

struct Signature {
    Record of_content;
    // Kept without its label, because the signature covers only the text after it.
    std::string trusted_comment;
    std::string of_comment;  ///< Signs the content's signature followed by the trusted comment.
};

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

/// None unless the file has at least `count` lines, the first of them the untrusted comment.
std::optional<std::vector<std::string>> decode_lines(std::string_view encoded, std::size_t count) {
    const auto file = qvn::base64::decode(encoded);
    if (!file || !file->starts_with(kUntrustedComment)) return std::nullopt;
    std::vector<std::string> lines;
    for (auto line : qvn::text::split(*file, '\n')) {
        // A carriage return left on the trusted comment would become part of the signed message
        // and make its check fail.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
    }
    if (lines.size() < count) return std::nullopt;
    return lines;
}

std::optional<Record> decode_record(std::string_view line, std::size_t value_bytes) {
    const auto bytes = qvn::base64::decode(line);
    // The exact size keeps the substr calls in range. It also matters to libsodium, which takes no
    // length for a key or a signature and simply reads 32 or 64 bytes.
    if (!bytes || bytes->size() != kAlgorithmBytes + kKeyIdBytes + value_bytes) return std::nullopt;
    return Record{bytes->substr(0, kAlgorithmBytes), bytes->substr(kAlgorithmBytes, kKeyIdBytes),
                  bytes->substr(kAlgorithmBytes + kKeyIdBytes)};
}

std::optional<Signature> decode_signature(std::string_view encoded) {
    const auto lines = decode_lines(encoded, 4);
    if (!lines || !lines->at(2).starts_with(kTrustedComment)) return std::nullopt;
    const auto of_content = decode_record(lines->at(1), crypto_sign_BYTES);
    const auto of_comment = qvn::base64::decode(lines->at(3));
    if (!of_content || !of_comment || of_comment->size() != crypto_sign_BYTES) return std::nullopt;
    if (of_content->algorithm != kEd25519 && of_content->algorithm != kEd25519OverBlake2b) {
        return std::nullopt;
    }
    return Signature{*of_content, lines->at(2).substr(kTrustedComment.size()), *of_comment};
}

std::string blake2b_512(std::string_view content) {
    // The maximum is 64 bytes, which gives the 512 bits that the "ED" form signs.
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       bytes_of(content), content.size(), nullptr, 0);
    return digest;
}

}  // namespace

qvn::Result<PublicKey> PublicKey::decode(std::string_view encoded_file) {
    // A repeated call returns 1, so only a negative result is a failure and decoding several keys
    // is fine.
    if (sodium_init() < 0) return qvn::fail("the signature library didn't start");
    const auto lines = decode_lines(encoded_file, 2);
    const auto record =
        lines ? decode_record(lines->at(1), crypto_sign_PUBLICKEYBYTES) : std::nullopt;
    if (!record || record->algorithm != kEd25519) {
        return qvn::fail("the update key is not a minisign public key");
    }
    return PublicKey(record->key_id, record->value);
}

qvn::Result<std::string> PublicKey::verify(std::string_view content,
                                           std::string_view encoded_signature_file) const {
    const auto signature = decode_signature(encoded_signature_file);
    if (!signature) return qvn::fail("the update's signature is not a minisign signature");

    const auto& [algorithm, key_id, value] = signature->of_content;
    // The id is only a label and proves nothing by itself. Comparing it first gives a different
    // key its own message instead of the one about damage.
    if (key_id != id_) return qvn::fail("the update was signed with a key that is not trusted");
    if (!(algorithm == kEd25519 ? signed_it(content, value)
                                : signed_it(blake2b_512(content), value))) {
        return qvn::fail("the update doesn't match its signature; it was damaged or altered");
    }
    // The signed message is the 64 raw signature bytes followed by the comment. This ties the
    // comment to this content, so one taken from another release's signature fails here.
    if (!signed_it(value + signature->trusted_comment, signature->of_comment)) {
        return qvn::fail("the trusted comment of the update's signature was altered");
    }
    return signature->trusted_comment;
}

bool PublicKey::signed_it(std::string_view message, std::string_view signature) const {
    return crypto_sign_verify_detached(bytes_of(signature), bytes_of(message), message.size(),
                                       bytes_of(key_)) == 0;
}

}  // namespace quillvane::updater::minisign
