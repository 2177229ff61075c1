#include "api/credential.h"

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "base/fs.h"
#include "base/system_error.h"

namespace qvn::api {
namespace {

/// A new, empty sibling of `file` that nobody but its owner could ever open.
Result<Path> create_private_sibling(const std::string& file) {
    constexpr std::string_view kEnding = ".tmp";
    std::string name = fmt::format("{}.XXXXXX{}", file, kEnding);
    const int descriptor = mkostemps(name.data(), kEnding.size(), O_CLOEXEC);
    if (descriptor < 0) return last_system_error();
    close(descriptor);
    return name;
}

}  // namespace

Result<Credential> Credential::open(const Path& folder, std::string_view service,
                                    std::string_view user) {
    if (user.contains('/')) return fail("the user name holds a slash");
    return Credential(folder / fmt::format("{}.{}.token", user, service), user);
}

std::optional<std::string> Credential::read() const {
    Result<std::string> secret = fs::read_text(target_);
    if (!secret) return std::nullopt;
    return std::move(*secret);
}

Result<void> Credential::write(std::string_view secret) const {
    TRY(fs::create_folders(Path(target_).parent_path()));
    const Path temporary = TRY(create_private_sibling(target_));
    Result<void> written = fs::replace_file(target_, temporary, secret);
    // A copy that is left behind would outlive the unpairing.
    if (!written) std::ignore = fs::remove(temporary);
    return written;
}

Result<void> Credential::remove() const {
    Result<void> removed = fs::remove(target_);
    if (!removed && removed.error().not_found()) return {};
    return removed;
}

}  // namespace qvn::api
