/*
 * Ties the core's life to the window, the tray and the preferences. `setup` blocks until the first
 * start has ended, records the outcome, and then brings up the tray, the update task and, where
 * wanted, the window. `restart_core` waits in a task instead and posts `follow_restart` to the
 * shell, because the fields that it changes belong to the main thread.
 */
#include "lifecycle.h"

#include "base/log.h"
#include "config/config.h"
#include "desktop.h"
#include "pages.h"
#include "prefs.h"
#include "tray/tray.h"

namespace quillvane {
namespace {

using namespace qvn;

constexpr Logger kLog{"quillvane"};

using Started = Result<std::shared_ptr<app::App>>;

void record_start(Desktop& desktop, const Started& started) {
    if (started) {
        desktop.app = *started;
        desktop.start_error = std::nullopt;
        desktop.port = desktop.app->port;
    } else {
        desktop.app = nullptr;
        desktop.start_error = started.error().message;
        // Without a core there is no bound port, so the configured one is used, or the default
        // when the configuration cannot be loaded.
        desktop.port = Config::load(desktop.dir).value_or(Config{}).port;
    }
    desktop.shell.announce_page(pages::page_address(desktop.port));
}

/// Never tried again, whatever comes of it, so that a user who turns the start at login off is
/// not overruled.
void first_run(Desktop& desktop, Prefs prefs) {
    if (const auto enabled = desktop.shell.set_start_at_login(true); !enabled) {
        kLog.warn("couldn't enable launch at startup: {}", enabled.error());
    }
    prefs.first_run_done = true;
    if (const auto saved = save_prefs(prefs, desktop.dir); !saved) {
        kLog.warn("couldn't save desktop prefs: {}", saved.error());
    }
}

bool is_quiet_start(const Desktop& desktop, const Prefs& prefs, bool started_by_autostart) {
    return prefs.first_run_done && (started_by_autostart || (desktop.app && desktop.app->token()));
}

void follow_restart(Desktop& desktop, const Started& started) {
    // Both values must be read before `record_start` overwrites them.
    const bool page_was_served = desktop.app != nullptr;
    const std::uint16_t old_port = desktop.port;
    record_start(desktop, started);
    tray::refresh(desktop);
    tray::spawn_refresher(desktop);

    // A page that was loaded finds a new core on its own port by itself.
    const bool page_is_lost = !page_was_served || desktop.port != old_port;
    if (started && page_is_lost && desktop.shell.has_window()) {
        desktop.shell.close_window();
        pages::show_main(desktop);
    }
}

}  // namespace

Result<void> setup(Desktop& desktop, bool started_by_autostart) {
    const Started started = desktop.runtime.block_on(desktop.core.start());
    if (!started) kLog.error("the app's core didn't start: {}", started.error());
    record_start(desktop, started);

    const Prefs prefs = load_prefs(desktop.dir);
    // `first_run` changes its own copy, so `prefs` still says that the first run is not done, and
    // `is_quiet_start` lets the window open.
    if (!prefs.first_run_done) first_run(desktop, prefs);

    // A tray that cannot be created ends the setup here, before the update task is spawned.
    TRY(tray::create(desktop));
    tray::spawn_refresher(desktop);
    desktop.runtime.spawn(updates::run(desktop));

    if (prefs.reopen) {
        // All that a failure costs is a window at the next start too.
        std::ignore = save_prefs({.first_run_done = true, .reopen = false}, desktop.dir);
    }
    if (prefs.reopen || !is_quiet_start(desktop, prefs, started_by_autostart)) {
        pages::show_main(desktop);
    }
    return {};
}

Task<> stop_core(Desktop& desktop) {
    return desktop.core.stop();
}

Task<Result<void>> restart_core(Desktop& desktop) {
    const Started started = co_await desktop.core.start();
    // The copy of `started` lets the callback run after this coroutine has ended. Posting comes
    // before `CO_TRY`, so that a failed start is recorded and shown too.
    desktop.shell.post([&desktop, started] { follow_restart(desktop, started); });
    CO_TRY(started);
    co_return Result<void>();
}

Task<> quit(Desktop& desktop) {
    // The core must have shut down before the exit, which would otherwise cut its work short.
    co_await stop_core(desktop);
    desktop.shell.exit(0);
}

}  // namespace quillvane
