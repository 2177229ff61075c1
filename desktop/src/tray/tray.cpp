/*
 * Creates the tray icon and keeps it in step with the program's state. A background task wakes on
 * a new snapshot, a status tick or a timer and calls refresh, which posts the work to the main
 * thread. There the current view is built, compared with desktop.shown and, if it differs, handed
 * to the shell.
 */
#include "tray/tray.h"

#include "desktop.h"
#include "tray/badge.h"
#include "tray/menu.h"

namespace quillvane::tray {
namespace {

using namespace qvn;

/// Lets a burst of changes become one refresh.
constexpr auto kSettle = 500ms;
/// For what no channel signals: the game's process and the start at login.
constexpr auto kPollPeriod = 5s;

void apply_view(Desktop& desktop, const View& view) {
    desktop.shell.set_tray_tooltip(
        fmt::format("{} — {}", desktop.manifest.package.name, view.status));

    const auto& icon = desktop.manifest.default_window_icon;
    if (icon && view.attention) {
        const auto badged = with_badge(*icon);
        desktop.shell.set_tray_icon(manifest::RgbaIcon{badged, icon->width, icon->height});
    } else {
        desktop.shell.set_tray_icon(icon);
    }
}

void show_current_view(Desktop& desktop) {
    const View view = current_view(desktop);
    const auto before = std::exchange(desktop.shown, view);
    // An empty optional equals no view, so the first view always goes through.
    if (before == view) return;

    desktop.shell.set_tray_menu(build_menu(desktop, view));
    // Tooltip and icon depend on these two fields alone; a changed autostart, for example,
    // rebuilds only the menu.
    if (!before || before->status != view.status || before->attention != view.attention) {
        apply_view(desktop, view);
    }
}

Task<> refresher(Desktop& desktop, std::shared_ptr<app::App> app) {
    enum class Wake { snapshot, status, timer };

    auto snapshots = app->capture;
    auto status = app->status_tick.subscribe();
    // Due at once, so the first refresh waits for no change.
    Instant next_poll = desktop.clock.now();
    for (;;) {
        const Wake wake = co_await async::select<Wake>(snapshots.changed(), status.changed(),
                                                       desktop.clock.at(next_poll));
        if (snapshots.closed()) co_return;
        if (wake == Wake::timer) next_poll += kPollPeriod;

        co_await async::wait(desktop.clock.after(kSettle));
        // Marked before the refresh, not after: a change that lands later then wakes the loop
        // again instead of being lost.
        snapshots.mark_seen();
        status.mark_seen();
        refresh(desktop);
    }
}

}  // namespace

Result<void> create(Desktop& desktop) {
    const View view = current_view(desktop);
    TRY(desktop.shell.create_tray({
        .tooltip = desktop.manifest.package.name,
        .menu = build_menu(desktop, view),
        .icon = desktop.manifest.default_window_icon,
        .on_menu_event = std::bind_front(on_menu_event, std::ref(desktop)),
    }));
    apply_view(desktop, view);
    desktop.shown = view;
    return {};
}

void refresh(Desktop& desktop) {
    desktop.shell.post([&desktop] { show_current_view(desktop); });
}

void spawn_refresher(Desktop& desktop) {
    if (desktop.app) desktop.runtime.spawn(refresher(desktop, desktop.app));
}

}  // namespace quillvane::tray
