/*
 * Hashes the folder's absolute path, or the path as given if that fails, and keeps the digest's
 * first four bytes.
 */
#include "config/install_key.h"

#include "base/digest.h"
#include "base/fs.h"
#include "base/text.h"

namespace qvn {

std::optional<std::string> install_key(const std::optional<Path>& folder) {
    if (!folder) return std::nullopt;
    const auto digest = sha256(path_text(fs::absolute(*folder).value_or(*folder)));
    return text::hex(std::span(digest).first<4>());
}

}  // namespace qvn
