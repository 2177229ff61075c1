#include "updates.h"

#include "desktop/program/fixture.h"
#include "lifecycle.h"
#include "prefs.h"

namespace quillvane::test {
namespace {

constexpr auto kInstall = "Install update v0.2.0 and restart";

std::string announcement(std::string_view version) {
    return fmt::format(
        "quillvane update available: Version {} is ready. Install it from the tray menu.", version);
}

class Updates : public Program {
protected:
    void SetUp() override { must(setup(desktop, false)); }

    /// The notices that a task brings.
    Texts notices_of(Task<> task) {
        runtime.block_on(std::move(task));
        shell.run_posted();
        return std::exchange(shell.notices, {});
    }

    Texts check_now() { return notices_of(updates::check_now(desktop)); }
    Texts install() { return notices_of(updates::install(desktop)); }

    void find_update() {
        updater.offer("0.2.0");
        EXPECT_THAT(check_now(), ElementsAre(announcement("0.2.0")));
    }

    bool core_runs() const { return !desktop.app->capture.closed(); }
    bool reopens() const { return load_prefs(folder.path()).reopen; }
};

TEST_F(Updates, TheBackgroundCheckKeepsItsScheduleAndItsFailuresToItself) {
    updater.offered = fail("no network");
    ASSERT_TRUE(sleeps_for(30s));
    EXPECT_EQ(updater.old_downloads_removals, 0);
    clock.advance(30s);
    ASSERT_TRUE(sleeps_for(6h));
    EXPECT_EQ(updater.old_downloads_removals, 1);
    EXPECT_TRUE(log.contains(" INFO quillvane::updates: update check failed: no network\n"));
    EXPECT_EQ(updater.last_check.timeout, 20s);
    EXPECT_EQ(updater.last_check.endpoints->at(0).text(),
              fmt::format("{}/api/v1/update/latest.json", deployment::kServiceOrigin));

    updater.offer("0.2.0");
    clock.advance(6h);
    ASSERT_TRUE(runs_until([&] { return !shell.notices.empty(); }));
    EXPECT_THAT(shell.notices, ElementsAre(announcement("0.2.0")));
}

TEST_F(Updates, EachVersionIsAnnouncedOnceAndOfferedUntilACheckFindsOtherwise) {
    find_update();
    EXPECT_THAT(check_now(), IsEmpty());

    updater.offered = fail("no network");
    EXPECT_THAT(check_now(), ElementsAre("Couldn't check for updates: no network"));
    EXPECT_THAT(menu(), Contains(kInstall));

    updater.offered = std::nullopt;
    EXPECT_THAT(check_now(), ElementsAre(fmt::format(
                                 "quillvane is up to date: You have the latest version ({}).",
                                 deployment::kVersion)));
    EXPECT_THAT(menu(), Not(Contains(kInstall)));
    EXPECT_THAT(install(), ElementsAre("Update not installed: check for updates first"));

    updater.offer("0.2.0");
    EXPECT_THAT(check_now(), IsEmpty());

    updater.offer("0.3.0");
    shell.refused = "show_notice";
    choose("Check for updates…");
    EXPECT_TRUE(runs_until([&] { return log.contains("notification failed: refused\n"); }));
    EXPECT_THAT(menu(), Contains("Install update v0.3.0 and restart"));
}

TEST_F(Updates, AnInstallStopsTheCoreOnlyOnceThePackageIsInHand) {
    find_update();
    updater.downloads_end.send(false);
    updater.on_install = [&](const updater::Package& package) -> Result<void> {
        EXPECT_EQ(package.bytes, "installer");
        EXPECT_FALSE(core_runs());
        return {};
    };
    choose(kInstall);
    ASSERT_TRUE(runs_until([&] { return updater.downloads == 1; }));

    const std::string busy = ": an update check or install is already running";
    EXPECT_THAT(install(), ElementsAre("Update not installed" + busy));
    EXPECT_THAT(check_now(), ElementsAre("Couldn't check for updates" + busy));
    EXPECT_TRUE(core_runs());

    updater.downloads_end.send(true);
    ASSERT_TRUE(runs_until([&] { return shell.exit_codes == std::vector{0}; }));
    EXPECT_EQ(updater.download_timeout, 300s);
    EXPECT_EQ(load_prefs(folder.path()), (Prefs{.first_run_done = true, .reopen = true}));
}

TEST_F(Updates, ARefusedPackageChangesNothingAndCanBeTriedAgain) {
    find_update();
    updater.package = fail("bad signature");
    EXPECT_THAT(install(), ElementsAre("Update not installed: bad signature"));
    EXPECT_TRUE(log.contains(" WARN quillvane::updates: update install failed: bad signature\n"));
    EXPECT_TRUE(core_runs());
    EXPECT_FALSE(reopens());

    shell.close_window();
    updater.package = updater::Package{};
    updater.on_install = [](const updater::Package&) { return Result<void>(); };
    EXPECT_THAT(install(), IsEmpty());
    EXPECT_THAT(shell.exit_codes, ElementsAre(0));
    EXPECT_FALSE(reopens());
}

TEST_F(Updates, AfterAFailedInstallTheTrayAndTheWindowFollowANewCore) {
    find_update();
    updater.on_install = [](const updater::Package&) -> Result<void> { return fail("blocked"); };

    cores.refusal = "the port is taken";
    EXPECT_THAT(install(), ElementsAre("Update not installed: blocked"));
    ASSERT_TRUE(runs_until([&] {
        return shell.tooltip == "quillvane — Not running: the port is taken" &&
               log.contains("ERROR quillvane::updates: the core didn't restart: the port is taken");
    }));

    cores.refusal = std::nullopt;
    cores.port = 6000;
    EXPECT_THAT(install(), ElementsAre("Update not installed: blocked"));
    ASSERT_TRUE(runs_until([&] { return shell.window.address == "http://127.0.0.1:6000/"; }));
    EXPECT_TRUE(core_runs());
    EXPECT_FALSE(reopens());
    EXPECT_THAT(shell.exit_codes, IsEmpty());

    shell.run_posted();
    cores.show_strip(capture::StripState::live);
    EXPECT_TRUE(runs_until([&] {
        clock.advance(100ms);
        return shell.tooltip.contains("Game: live");
    }));
}

}  // namespace
}  // namespace quillvane::test
