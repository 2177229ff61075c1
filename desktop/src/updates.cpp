/*
 * Looks for updates on a timer or on request, and installs the one that the last successful check
 * stored. A check and an install share one busy flag, so whichever comes second fails at once and
 * does not wait. A check gives the flag back however it ends; an install does so only when it
 * fails. The core is stopped only after the download has succeeded, and a failure past that point
 * starts it again.
 */
#include "updates.h"

#include "base/log.h"
#include "base/scope_exit.h"
#include "desktop.h"
#include "lifecycle.h"
#include "prefs.h"
#include "tray/tray.h"

namespace quillvane::updates {
namespace {

using namespace qvn;

constexpr Logger kLog{"quillvane::updates"};

constexpr auto kFirstCheckDelay = 30s;
constexpr auto kCheckInterval = 6h;
constexpr auto kCheckTimeout = 20s;
constexpr auto kDownloadTimeout = 300s;

std::vector<net::Url> endpoint() {
    auto url = net::Url::parse(manifest::update_address());
    if (!url) panic("the update endpoint");
    return {std::move(*url)};
}

Result<void> claim(UpdateState& state) {
    // The exchange tests and sets in one step, so of two callers at once just one goes on. The
    // other must leave the flag alone, since it does not own it.
    if (state.busy.exchange(true)) return fail("an update check or install is already running");
    return {};
}

void announce_once(Desktop& desktop, const std::string& version) {
    // The lock covers both the read and the write, so two callers cannot both announce one
    // version. After "1.2" a second "1.2" is silent, and "1.3" is announced.
    if (std::exchange(*desktop.updates.notified.lock(), version) == version) return;
    notify(desktop, "quillvane update available",
           fmt::format("Version {} is ready. Install it from the tray menu.", version));
}

void set_reopen(const Desktop& desktop, bool reopen) {
    Prefs prefs = load_prefs(desktop.dir);
    prefs.reopen = reopen;
    if (const auto saved = save_prefs(prefs, desktop.dir); !saved) {
        kLog.warn("couldn't save desktop prefs: {}", saved.error());
    }
}

Task<> restart_after_failure(Desktop& desktop) {
    if (const auto restarted = co_await restart_core(desktop); !restarted) {
        kLog.error("the core didn't restart: {}", restarted.error());
    }
}

Task<Result<void>> start_installer(Desktop& desktop) {
    const auto update = desktop.updates.pending.copy();
    if (!update) co_return fail("check for updates first");
    // A failed download returns from here, before the prefs or the core are touched, so nothing
    // has to be undone.
    const auto package = CO_TRY(co_await desktop.updater.download(*update, kDownloadTimeout));

    set_reopen(desktop, desktop.shell.has_window());
    co_await stop_core(desktop);

    const auto job =
        co_await desktop.runtime.blocking([&] { return desktop.updater.install(package); });
    // Two layers of failure become one: the outer error means that the job itself failed, the
    // inner one is the installer's answer.
    Result<void> started = job ? *job : std::unexpected(job.error());
    if (!started) {
        set_reopen(desktop, false);
        desktop.runtime.spawn(restart_after_failure(desktop));
    }
    co_return started;
}

/// After a success the busy flag stays set, for the moment that the program has left.
Task<Result<void>> try_install(Desktop& desktop) {
    CO_TRY(claim(desktop.updates));
    Result<void> started = co_await start_installer(desktop);
    if (!started) desktop.updates.busy = false;
    co_return started;
}

}  // namespace

Task<> run(Desktop& desktop) {
    co_await async::wait(desktop.clock.after(kFirstCheckDelay));
    // By now the installer that started this program, if one did, has ended.
    std::ignore =
        co_await desktop.runtime.blocking([&desktop] { desktop.updater.remove_old_downloads(); });
    for (;;) {
        // A check that is refused because the flag was taken also counts as failed, and the loop
        // then waits out the full interval.
        if (const auto offered = co_await check(desktop); !offered) {
            kLog.info("update check failed: {}", offered.error());
        }
        co_await async::wait(desktop.clock.after(kCheckInterval));
    }
}

Task<Result<std::optional<std::string>>> check(Desktop& desktop) {
    CO_TRY(claim(desktop.updates));
    // Made after the claim, so a refused check does not clear the flag of the one that is running.
    const ScopeExit release([&desktop] { desktop.updates.busy = false; });

    // A failed check returns here and keeps the earlier find in `pending`; one that finds nothing
    // empties it.
    const auto update = CO_TRY(co_await desktop.updater.check({endpoint(), kCheckTimeout}));
    *desktop.updates.pending.lock() = update;
    tray::refresh(desktop);
    if (!update) co_return std::nullopt;

    announce_once(desktop, update->version);
    co_return update->version;
}

Task<> check_now(Desktop& desktop) {
    const auto offered = co_await check(desktop);
    if (!offered) {
        notify(desktop, "Couldn't check for updates", offered.error().message);
    } else if (!*offered) {
        notify(desktop, "quillvane is up to date",
               fmt::format("You have the latest version ({}).",
                           desktop.manifest.package.version.text()));
    }
}

Task<> install(Desktop& desktop) {
    if (const auto started = co_await try_install(desktop); !started) {
        kLog.warn("update install failed: {}", started.error());
        notify(desktop, "Update not installed", started.error().message);
        co_return;
    }
    // The installer waits for this process to end.
    desktop.shell.exit(0);
}

std::optional<std::string> pending_version(const Desktop& desktop) {
    const auto pending = desktop.updates.pending.lock();
    if (!*pending) return std::nullopt;
    return (*pending)->version;
}

void notify(Desktop& desktop, std::string title, std::string body) {
    // The texts move into the job, which may run after this call has returned; `desktop` goes by
    // reference and must still exist then.
    desktop.shell.post([&desktop, title = std::move(title), body = std::move(body)] {
        if (const auto shown = desktop.shell.show_notice(title, body); !shown) {
            kLog.warn("notification failed: {}", shown.error());
        }
    });
}

}  // namespace quillvane::updates
