#include "app/installer/installer.h"

#include <algorithm>
#include <span>
#include <utility>

#include "app/status_updates.h"
#include "base/log.h"
#include "os/game_process.h"
#include "prices/app_addon.h"
#include "wow/addon.h"
#include "wow/install.h"

namespace qvn::app::installer {
namespace {

namespace addon = wow::addon;
using wow::install::Install;
using Note = std::optional<std::string>;

constexpr Logger kLog{"qvn::app::installer"};
constexpr auto kPassInterval = 60s;

std::string install_id(const Install& install) {
    return fmt::format("{}|{}", install.root, install.flavor);
}

auto install_entries(std::span<const Install> installs) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Install& install : installs) {
        const Path folder = install.root / path_from_text(install.flavor);
        entries.emplace_back(install_id(install), path_text(folder));
    }
    return entries;
}

/// The install that the settings name in full, or else the first. `installs` is not empty.
const Install& choose(std::span<const Install> installs, const WowConfig& wanted) {
    using wow::install::normalize_root;
    const auto named = std::ranges::find_if(installs, [&](const Install& install) {
        return wanted.root && install.flavor == wanted.flavor &&
               normalize_root(install.root) == normalize_root(*wanted.root);
    });
    return named != installs.end() ? *named : installs.front();
}

void publish_addons_dir(App& app, std::optional<Path> addons) {
    app.addons_dir.send_if_changed(std::move(addons));
}

std::string failure_note(const addon::InstallError& error) {
    switch (error.kind) {
    case addon::InstallError::Kind::linked:
        return fmt::format("{} is a link (developer setup); it's left as it is", error.detail);
    case addon::InstallError::Kind::other:
        return fmt::format(
            "{} was installed by something else (e.g. CurseForge); it's left as it is",
            error.detail);
    case addon::InstallError::Kind::io:
        return fmt::format("installing the addon failed: {}", error.detail);
    }
    std::unreachable();
}

bool needs_install(const addon::AddonState& state) {
    using enum addon::AddonState::Kind;
    return state.kind == missing || (state.kind == ours && state.marker != addon::bundle().id);
}

Note update_addon(const Path& addons, bool game_running) {
    if (!needs_install(addon::inspect(addons))) return std::nullopt;
    const auto installed = addon::install(addons, addon::bundle());
    if (!installed) return failure_note(installed.error());
    kLog.info("installed the addon into {}", addons);
    // The game looks for new addon files only when it starts.
    return game_running ? "Installed the addon. Restart WoW to load it." : "Installed the addon.";
}

Note update_app_folder(const Path& addons, std::string_view version, bool game_running) {
    using prices::lua::kAppFolder;
    const bool was_complete = prices::lua::app_addon_present(addons);
    const auto ensured = prices::lua::ensure_app_addon(addons, version);
    if (!ensured) return fmt::format("creating {}: {}", kAppFolder, ensured.error());
    // The feed may have been the quicker to create it; a linked folder stays incomplete.
    const bool created = !was_complete && prices::lua::app_addon_present(addons);
    if (!created || !game_running) return std::nullopt;
    return fmt::format("Created {}. Restart WoW once to load it.", kAppFolder);
}

/// There is room for one note, and the later step's wins.
Note update_folders(const Path& addons, std::string_view version, bool game_running) {
    const Note of_addon = update_addon(addons, game_running);
    const Note of_app_folder = update_app_folder(addons, version, game_running);
    return of_app_folder ? of_app_folder : of_addon;
}

}  // namespace

AddonStatus install_job(App& app, bool game_running) {
    const WowConfig wanted = app.config().wow;
    const auto installs = wow::install::list_installs(wow::install::gather_sources(wanted.root));
    AddonStatus status{
        .state = "missing",
        .bundled = addon::bundle_version(addon::bundle()).value_or(addon::bundle().id),
        .game_running = game_running,
        .installs = install_entries(installs)};
    if (installs.empty()) {
        publish_addons_dir(app, std::nullopt);
        status.note = "No WoW install found. Pick its folder in the settings.";
        return status;
    }

    const Install& chosen = choose(installs, wanted);
    const Path addons = wow::install::addons_dir(chosen.root, chosen.flavor);
    publish_addons_dir(app, addons);
    status.install = install_id(chosen);
    status.addons_dir = path_text(addons);
    if (wanted.install) status.note = update_folders(addons, app.version, game_running);

    const addon::AddonState found = addon::inspect(addons);
    status.state = found.text();
    status.version = found.version;
    status.app_folder = prices::lua::app_addon_present(addons);
    return status;
}

Task<> run(std::shared_ptr<App> app) {
    auto requests = app->install_tick.subscribe();
    auto settings = app->settings_tick.subscribe();
    for (;;) {
        auto status =
            co_await app->runtime.blocking([&] { return install_job(*app, os::game_running()); });
        if (status) set_addon_status(*app, *std::move(status));

        enum class Wake { timer, request, settings, stop };
        const Wake wake =
            co_await async::select<Wake>(app->clock.after(kPassInterval), requests.changed(),
                                         settings.changed(), app->stopping());
        if (wake == Wake::stop) co_return;

        // The pass that follows serves every bump so far, whichever of them woke us.
        requests.mark_seen();
        settings.mark_seen();
    }
}

}  // namespace qvn::app::installer
