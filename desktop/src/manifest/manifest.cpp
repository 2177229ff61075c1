#include "manifest/manifest.h"

#include "base/base64.h"
#include "base/deployment.h"
#include "base/panic.h"

namespace quillvane::manifest {
namespace {

namespace deployment = qvn::deployment;

nlohmann::json updater_settings() {
    const auto key_file =
        fmt::format("untrusted comment: minisign public key for the updates\n{}\n",
                    deployment::kUpdatePublicKey);
    return {
        {"endpoints", nlohmann::json::array({update_address()})},
        {"pubkey", qvn::base64::encode(key_file)},
        {"requireSignedVersion", true},
        {"windows", {{"installMode", "passive"}}},
    };
}

ManifestSettings project_settings() {
    return {
        .product_name = std::string(kProductName),
        .executable_name = std::string(kProductName),
        .version = std::string(deployment::kVersion),
        .identifier = std::string(deployment::kIdentifier),
        .frontend_folder = "dist",
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.ico"},
        .plugin_settings = {{"updater", updater_settings()}},
    };
}

PackageIdentity package_identity() {
    const auto version = SemVer::parse(deployment::kVersion);
    if (!version) qvn::panic("the application's version is not a semantic version");
    return {
        .name = std::string(kProductName),
        .version = *version,
        .description =
            "The quillvane desktop app: tray, window, autostart and signed "
            "self-updates around the companion",
        .package_name = "quillvane-desktop",
    };
}

}  // namespace

std::string update_address() {
    return fmt::format("{}/api/v1/update/latest.json", deployment::kServiceOrigin);
}

AppManifest generate_context(FrontendAssets assets) {
    return {
        .settings = project_settings(),
        .package = package_identity(),
        .assets = std::make_unique<FrontendAssets>(std::move(assets)),
        .default_window_icon = coin_icon(),
        .access_control = {.permission_manifests = build_permission_manifests(), .grants = {}},
    };
}

}  // namespace quillvane::manifest
