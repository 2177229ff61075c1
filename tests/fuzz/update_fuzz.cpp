// Whoever controls the update address chooses all of this input, and has no key.

#include <cstdint>
#include <cstdlib>

#include "base/base64.h"
#include "manifest/manifest.h"
#include "updater/announcement.h"
#include "updater/minisign.h"
#include "updater/settings.h"

using namespace quillvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Settings and key are read on the first run and kept for all later ones.
    static const auto settings =
        updater::Settings::read(manifest::context(manifest::FrontendAssets::embedded())).value();
    static const auto key = updater::minisign::PublicKey::decode(settings.public_key).value();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto update = updater::find_update(input, settings.running_version, "windows-x86_64");
    // The outer test is for an error, the inner one for an answer without an update.
    if (update && *update) {
        const auto offered = manifest::SemVer::parse((*update)->version).value();
        // An offer of the running version itself is as wrong as an older one, hence `is_gteq`.
        if (std::is_gteq(precedence(settings.running_version, offered))) std::abort();
    }
    if (key.verify("a package", qvn::base64::encode(input))) std::abort();
    return 0;
}
