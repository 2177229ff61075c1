/*
 * Finds the user's settings folder and loads or saves the settings file in a given folder, leaving
 * the TOML itself to from_toml and to_toml.
 */
#include "config/config.h"

#include "base/fs.h"
#include "config/toml.h"
#include "os/process.h"

namespace qvn {
namespace {

Path user_settings_folder() {
    if (const auto roaming = os::env_path("APPDATA")) return *roaming;
    if (const auto xdg = os::env_path("XDG_CONFIG_HOME")) return *xdg;
    if (const auto home = os::env_path("HOME")) return *home / ".config";
    return fs::temporary_folder();
}

}  // namespace

Path config_dir() {
    return user_settings_folder() / "quillvane";
}

Result<Config> Config::load(const Path& folder) {
    auto text = fs::read_text(file(folder));
    if (!text && text.error().not_found()) return Config{};
    return from_toml(TRY(std::move(text)));
}

Result<void> Config::save(const Path& folder) const {
    TRY(fs::create_folders(folder));
    // The text goes through a .tmp neighbour, and a failing to_toml returns before either file is
    // touched.
    return fs::replace_file(file(folder), file(folder) += ".tmp", TRY(to_toml(*this)));
}

}  // namespace qvn
