#pragma once

#include "async/manual_clock.h"
#include "base/text.h"
#include "desktop.h"
#include "desktop/program/fakes.h"
#include "support/support.h"

namespace quillvane::test {

using namespace qvn;
using namespace qvn::test;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

using Texts = std::vector<std::string>;

/// Starts cores with a real `App` and no workers, so that only the test moves their state.
class IdleCores {
public:
    Result<app::runtime::Core> start(const Desktop& desktop);

    /// Publishes a snapshot from the running core.
    void show_strip(capture::StripState strip) const;

    // How the next start goes.
    std::optional<std::string> refusal;
    std::uint16_t port = 4321;
    bool has_token = false;
    bool has_stuck_task = false;

private:
    Task<> hold_screen_until(async::Event stop);

    Guarded<std::optional<async::WatchSender<capture::CaptureSnapshot>>> screen_;
    const async::WatchSender<bool> never_;
};

/// A `Desktop` in a folder of its own, on a manual clock, not yet set up.
class DesktopTest : public testing::Test {
protected:
    explicit DesktopTest(std::unique_ptr<shell::Shell> shell);

    /// Waits until some task has gone to sleep for exactly `pause`.
    [[nodiscard]] bool sleeps_for(Duration pause) const;

    const TempFolder folder;
    LogCapture log;
    const manifest::AppManifest manifest = manifest::context(manifest::FrontendAssets::embedded());
    const std::unique_ptr<shell::Shell> owned_shell;
    FakeUpdater updater;
    async::ManualClock clock;
    IdleCores cores;
    bool game_is_running = false;
    int game_questions = 0;
    Desktop desktop;
    async::Runtime runtime{2};  ///< Last, so that its tasks end before what they use.
};

/// The same over a fake shell.
class Program : public DesktopTest {
protected:
    Program() : DesktopTest(std::make_unique<FakeShell>()) {}

    /// Runs the event loop until `condition` holds.
    [[nodiscard]] bool runs_until(const std::function<bool()>& condition);

    /// The tray's menu, as "label", "(disabled)", "[ticked]" or "-".
    Texts menu() const;

    void choose(std::string_view label);

    FakeShell& shell = static_cast<FakeShell&>(desktop.shell);
};

}  // namespace quillvane::test
