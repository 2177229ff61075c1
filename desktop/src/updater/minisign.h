#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

/// The verifying side of the minisign file format. Keys and signatures travel as the Base64 of
/// their whole files.
namespace quillvane::updater::minisign {

class PublicKey {
public:
    static qvn::Result<PublicKey> decode(std::string_view encoded_file);

    /// Checks that this key signed both `content` and the signature's trusted comment, and yields
    /// that comment.
    qvn::Result<std::string> verify(std::string_view content,
                                    std::string_view encoded_signature_file) const;

private:
    PublicKey(std::string id, std::string key) : id_(std::move(id)), key_(std::move(key)) {}

    bool signed_it(std::string_view message, std::string_view signature) const;

    std::string id_;
    std::string key_;
};

}  // namespace quillvane::updater::minisign
