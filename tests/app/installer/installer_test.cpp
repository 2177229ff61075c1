/*
 * Runs single passes of the installer, with the game closed or running, on a temporary game folder
 * with two flavors, and compares the status and the files that each leaves. A pass finds the
 * install, publishes its addons folder to the rest of the app, and then installs or only looks.
 * The last test runs the worker itself and checks what sets off a pass.
 */
#include "app/installer/fixture.h"

namespace qvn::app::installer {
namespace {

using test::must;
using testing::ElementsAre;
using testing::Optional;
using testing::StartsWith;

TEST_F(Installer, InstallsBothFoldersAndThenHasNothingToSay) {
    const test::LogCapture log;
    const std::string root = path_text(game.path());
    AddonStatus expected{
        .install = root + "|_classic_beta_",
        .addons_dir = path_text(addons),
        .state = "ours",
        .version = "0.1.0",
        .bundled = "0.1.0",
        .app_folder = true,
        .note = "Installed the addon.",
        .installs = {{root + "|_classic_beta_", path_text(game / "_classic_beta_")},
                     {root + "|_retail_", path_text(game / "_retail_")}}};

    EXPECT_EQ(with_game_closed(), expected);
    EXPECT_EQ(app->addons_dir.get(), addons);
    EXPECT_TRUE(log.contains("installed the addon into " + path_text(addons)));
    EXPECT_THAT(must(fs::read_file(addons / "Quillvane_App" / "Quillvane_App.toc")),
                testing::HasSubstr("## Version: 9.8.7"));

    // Subscribed after the first pass, so it sees only what the second one sends. Finding the same
    // folder again must not wake those who wait for a new one.
    auto feed = app->addons_dir.subscribe();
    expected.note.reset();
    expected.game_running = true;
    EXPECT_EQ(with_game_running(), expected);
    EXPECT_FALSE(feed.changed().take());
}

TEST_F(Installer, TellsARunningGameToRestart) {
    EXPECT_EQ(with_game_running().note, "Created Quillvane_App. Restart WoW once to load it.");

    // This marker tells the app's own copy from another's. Its text differs from the bundle's, so
    // the copy is replaced.
    put("Quillvane/.qvn-app-version", "an older bundle");
    put("Quillvane_App/Quillvane_App.toc", "an older version");
    EXPECT_EQ(with_game_running().note, "Installed the addon. Restart WoW to load it.");
}

TEST_F(Installer, FollowsTheChosenFlavorAndFallsBackToTheFirst) {
    // The root may also be a flavor's own folder with a slash at the end. The game's folder above
    // it is found, and the other flavor can still be chosen.
    configure({.root = path_text(game / "_classic_beta_") + "/", .flavor = "_retail_"});
    EXPECT_EQ(with_game_closed().install, path_text(game.path()) + "|_retail_");
    EXPECT_EQ(app->addons_dir.get(), game / "_retail_/Interface/AddOns");

    // The name is compared by case, so this matches no flavor and the first one is taken.
    configure({.flavor = "_Retail_"});
    EXPECT_EQ(with_game_closed().addons_dir, path_text(addons));

    configure({.root = path_text(game / "elsewhere")});
    EXPECT_EQ(with_game_closed(),
              (AddonStatus{.state = "missing",
                           .bundled = "0.1.0",
                           .note = "No WoW install found. Pick its folder in the settings."}));
    EXPECT_EQ(app->addons_dir.get(), std::nullopt);
}

TEST_F(Installer, OnlyLooksWhileInstallingIsOff) {
    configure({.install = false});

    const AddonStatus status = with_game_running();

    EXPECT_EQ(std::tie(status.state, status.app_folder, status.note),
              std::tuple("missing", false, std::nullopt));
    // The folder is still published, since the feed writes its prices there whether or not the
    // addon is installed from here.
    EXPECT_EQ(app->addons_dir.get(), addons);
    EXPECT_THAT(must(fs::list(game / "_classic_beta_")), ElementsAre("WowB.exe"));
}

TEST_F(Installer, AddsOnlyTheDataFolderBesideAnotherToolsCopy) {
    // Without the marker the copy belongs to someone else. Its version is read from this file, and
    // nothing is added to it.
    put("Quillvane/Quillvane.toc", "## Version: 7");

    const AddonStatus status = with_game_closed();

    EXPECT_EQ(std::tie(status.state, status.version, status.app_folder, status.note),
              std::tuple("other", "7", true, std::nullopt));
    EXPECT_THAT(must(fs::list(addons / "Quillvane")), ElementsAre("Quillvane.toc"));
}

TEST_F(Installer, AFailureIsTheNoteUntilAPassSucceeds) {
    // A file in the place of the folder keeps the addons folder below it from being made.
    const Path in_the_way = game.write("_classic_beta_/Interface", "");
    const AddonStatus failed = with_game_closed();
    EXPECT_THAT(failed.note, Optional(StartsWith("creating Quillvane_App: ")));
    EXPECT_EQ(failed.state, "missing");

    must(fs::remove(in_the_way));
    EXPECT_EQ(with_game_closed().note, "Installed the addon.");
}

TEST_F(Installer, PassesAtTheStartEveryMinuteOnRequestAndOnNewSettings) {
    const Path addon = addons / "Quillvane";
    // Each round first lets a second go by, so that a whole minute is the sleep after its pass.
    const auto reinstalls_after = [&](const std::function<void()>& trigger) {
        clock.advance(1s);
        must(fs::remove_tree(addon));
        trigger();
        // The sleep comes after the pass, so the folder is looked for only when the pass is over.
        return sleeps(60s) && fs::is_folder(addon);
    };

    start(run);
    ASSERT_TRUE(sleeps(60s));
    EXPECT_EQ(app->status().addon.state, "ours");

    ASSERT_TRUE(reinstalls_after([&] { clock.advance(59s); }));
    ASSERT_TRUE(reinstalls_after([&] { async::bump_tick(app->install_tick); }));
    // An empty patch changes no value, yet saving it sets off a pass.
    ASSERT_TRUE(reinstalls_after([&] { configure({}); }));
}

}  // namespace
}  // namespace qvn::app::installer
