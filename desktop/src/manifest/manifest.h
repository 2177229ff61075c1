#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/path.h"
#include "manifest/access_control.h"
#include "manifest/assets.h"
#include "manifest/icon.h"
#include "manifest/semver.h"

/// What the shell must know of the application before it can start.
namespace quillvane::manifest {

inline constexpr std::string_view kProductName = "quillvane";

/// The project's settings. Its paths are relative to desktop/packaging, and none is read at run
/// time.
struct ManifestSettings {
    std::optional<std::string> product_name;
    std::optional<std::string> executable_name;
    std::optional<std::string> version;
    /// Names the application to the system: one instance runs for each user and identifier.
    std::string identifier;
    /// The labels of the windows that the shell opens by itself.
    std::vector<std::string> windows;
    /// The policy that the shell adds to pages of its own origin.
    std::optional<std::string> content_security_policy;
    /// The id of the tray icon that the shell shows by itself.
    std::optional<std::string> tray;
    std::optional<qvn::Path> frontend_folder;
    std::vector<qvn::Path> bundle_icons;
    /// The settings of the shell's services, by the service's name.
    std::map<std::string, nlohmann::json> plugin_settings;
};

struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

/// Built once at start-up. From then on it is only read, by any thread.
struct AppManifest {
    ManifestSettings settings;
    PackageIdentity package;
    std::unique_ptr<AssetProvider> assets;
    std::optional<RgbaIcon> default_window_icon;
    std::optional<std::string> app_icon;  ///< The bytes of an icon file.
    std::optional<RgbaIcon> tray_icon;
    AccessControl access_control;
    std::optional<std::vector<std::string>> global_plugin_scripts;  ///< Added to every page.
};

/// Where the newest release is announced: always at the production service, whichever server is
/// configured.
std::string update_address();

AppManifest generate_context(FrontendAssets assets);

/// What the manifest thread runs: `context(FrontendAssets::embedded())`.
inline AppManifest context(FrontendAssets assets) {
    return generate_context(std::move(assets));
}

}  // namespace quillvane::manifest
