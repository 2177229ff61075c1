#include "tray/menu.h"

#include "desktop.h"
#include "lifecycle.h"
#include "pages.h"
#include "tray/tray.h"

namespace quillvane::tray {
namespace {

using shell::MenuItem;
using shell::Separator;

constexpr auto kOpen = "open";
constexpr auto kAutostart = "autostart";
constexpr auto kInstallUpdate = "install-update";
constexpr auto kCheckUpdates = "check-updates";
constexpr auto kQuit = "quit";

MenuItem autostart_item(bool ticked) {
    return {.id = kAutostart, .label = "Launch at startup", .ticked = ticked};
}

void toggle_autostart(Desktop& desktop) {
    const bool enabled = desktop.shell.starts_at_login().value_or(false);
    if (const auto changed = desktop.shell.set_start_at_login(!enabled); !changed) {
        updates::notify(desktop, "Couldn't change launch at startup", changed.error().message);
    }
    refresh(desktop);
}

}  // namespace

shell::Menu build_menu(const Desktop& desktop, const View& view) {
    const auto& package = desktop.manifest.package;
    const std::string version = fmt::format("{} v{}", package.name, package.version.text());
    shell::Menu menu = {
        MenuItem{.id = "version", .label = version, .enabled = false},
        MenuItem{.id = "status", .label = view.status, .enabled = false},
        Separator{},
        MenuItem{.id = kOpen, .label = "Open…", .enabled = desktop.app != nullptr},
        autostart_item(view.autostart),
        Separator{},
    };
    if (view.update) {
        menu.emplace_back(
            MenuItem{kInstallUpdate, fmt::format("Install update v{} and restart", *view.update)});
    }
    menu.emplace_back(MenuItem{kCheckUpdates, "Check for updates…"});
    menu.emplace_back(Separator{});
    menu.emplace_back(MenuItem{kQuit, "Quit"});
    return menu;
}

void on_menu_event(Desktop& desktop, std::string_view id) {
    if (id == kOpen) {
        pages::show_main(desktop);
    } else if (id == kAutostart) {
        toggle_autostart(desktop);
    } else if (id == kInstallUpdate) {
        desktop.runtime.spawn(updates::install(desktop));
    } else if (id == kCheckUpdates) {
        desktop.runtime.spawn(updates::check_now(desktop));
    } else if (id == kQuit) {
        desktop.runtime.spawn(quit(desktop));
    }
}

}  // namespace quillvane::tray
