#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "async/task.h"
#include "base/guarded.h"
#include "updater/updater.h"

namespace quillvane {
struct Desktop;
}

/// Looking for a newer release, telling the user of it, and installing it when the user says so.
/// Any thread or task may call these.
namespace quillvane::updates {

struct UpdateState {
    /// What the last check that succeeded found. An install does not use it up.
    qvn::Guarded<std::optional<updater::Update>> pending;
    /// The version that the user was last told of.
    qvn::Guarded<std::optional<std::string>> notified;
    /// A check or an install runs, and no other may begin.
    std::atomic<bool> busy = false;
};

/// Checks soon after the start and then every six hours, for ever. Failures are only logged.
/// Before the first check, removes what earlier installs left.
qvn::Task<> run(Desktop& desktop);

/// Gives the version on offer, if any, puts it in the tray, and announces it once.
qvn::Task<qvn::Result<std::optional<std::string>>> check(Desktop& desktop);

/// The check that the user asked for, which also says when there is nothing or it failed.
qvn::Task<> check_now(Desktop& desktop);

/// Downloads and verifies the pending update while the core runs on, then stops the core, starts
/// the installer and ends the program. After a failure the user is told why, and the core runs.
qvn::Task<> install(Desktop& desktop);

std::optional<std::string> pending_version(const Desktop& desktop);

/// Shows a desktop notice. A failure is logged.
void notify(Desktop& desktop, std::string title, std::string body);

}  // namespace quillvane::updates
