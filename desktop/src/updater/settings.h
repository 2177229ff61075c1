#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "manifest/manifest.h"
#include "net/url.h"

namespace quillvane::updater {

/// How much of the installer the user sees.
enum class InstallMode {
    basic_ui,  ///< All of its pages.
    quiet,     ///< Nothing.
    passive,   ///< Its progress; it asks nothing.
};

/// What the updater takes from the manifest.
struct Settings {
    manifest::SemVer running_version;
    std::vector<qvn::net::Url> endpoints;
    std::string public_key;  ///< The Base64 of a minisign public key file.
    bool require_signed_version = true;
    InstallMode install_mode = InstallMode::passive;

    /// Fails when the manifest's "updater" entry is missing or incomplete.
    static qvn::Result<Settings> read(const manifest::AppManifest& manifest);
};

}  // namespace quillvane::updater
