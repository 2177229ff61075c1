#include "tray/tray.h"

#include "desktop/program/fixture.h"
#include "lifecycle.h"
#include "tray/badge.h"

namespace quillvane::test {
namespace {

using capture::StripState;

/// One letter a pixel: red, outline, or left as it was.
Texts badge_on_blank(std::uint32_t side) {
    const std::vector<std::uint8_t> blank(side * side * 4);
    const auto rgba = tray::with_badge({blank, side, side});
    Texts rows(side);
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        const std::string colour = text::hex(std::span(rgba).subspan(at, 4));
        rows[at / 4 / side] += colour == "e04f2aff"   ? 'R'
                               : colour == "1a1a1aff" ? 'o'
                               : colour == "00000000" ? '.'
                                                      : '?';
    }
    return rows;
}

TEST(Badge, IsAnOutlinedDotInTheCorner) {
    EXPECT_THAT(badge_on_blank(0), IsEmpty());
    EXPECT_THAT(badge_on_blank(1), ElementsAre("o"));
    EXPECT_THAT(badge_on_blank(2), ElementsAre("Ro", "oo"));

    const Texts rows = badge_on_blank(16);
    const std::string all = fmt::format("{}", fmt::join(rows, ""));
    EXPECT_EQ(std::ranges::count(all, 'R'), 37);
    EXPECT_EQ(std::ranges::count(all, 'o'), 40);
    EXPECT_EQ(all.find_first_not_of('.') / 16, 6);
    EXPECT_EQ(rows[6][11], 'o');
    EXPECT_EQ(rows[15][15], '.');
}

class Tray : public Program {
protected:
    void SetUp() override {
        desktop.app = must(runtime.block_on(desktop.core.start()));
        must(tray::create(desktop));
        shell.calls.clear();
    }

    void set_server(const app::ServerStatus& server) const {
        desktop.app->update_status([&](app::AppStatus& status) { status.server = server; });
    }

    void refresh() {
        tray::refresh(desktop);
        shell.run_posted();
    }
};

TEST_F(Tray, TheStatusLineTellsOfTheGameAndThePairing) {
    struct Case {
        StripState strip;
        bool game_runs;
        app::ServerStatus server;
        std::string line;
        bool badge;
    };
    const Case cases[] = {
        {StripState::live, false, {}, "live · quillvane: not paired", true},
        {StripState::stale, false, {.host = "a", .paired = true}, "paused · a: paired", false},
        {StripState::never,
         true,
         {.host = "a", .token_refused = true},
         "running, addon not seen · a: pair again",
         true},
        {StripState::gone,
         false,
         {.host = "a", .paired = true, .token_refused = true},
         "not running · a: pair again",
         true},
    };
    for (const auto& [strip, game_runs, server, line, badge] : cases) {
        cores.show_strip(strip);
        game_is_running = game_runs;
        set_server(server);
        refresh();
        EXPECT_EQ(shell.tooltip, "quillvane — Game: " + line);
        EXPECT_EQ(shell.badged, badge) << line;
    }
}

TEST_F(Tray, ARefreshTouchesOnlyWhatChanged) {
    refresh();
    EXPECT_THAT(shell.calls, IsEmpty());

    shell.at_login = true;
    updater.offer("0.2.0");
    *desktop.updates.pending.lock() = *updater.offered;
    refresh();
    EXPECT_THAT(shell.calls, ElementsAre("set_tray_menu"));
    EXPECT_THAT(menu(), ElementsAre(fmt::format("(quillvane v{})", deployment::kVersion),
                                    "(Game: not running · quillvane: not paired)", "-", "Open…",
                                    "[Launch at startup]", "-", "Install update v0.2.0 and restart",
                                    "Check for updates…", "-", "Quit"));
}

TEST_F(Tray, TheTickFollowsTheSystemAndNotThePick) {
    shell.at_login = fail("cannot tell");
    choose("Launch at startup");
    EXPECT_THAT(menu(), Contains("[Launch at startup]"));

    shell.refused = "set_start_at_login";
    choose("Launch at startup");
    EXPECT_THAT(menu(), Contains("[Launch at startup]"));
    EXPECT_THAT(shell.notices, ElementsAre("Couldn't change launch at startup: refused"));

    shell.refused = "";
    choose("Launch at startup");
    EXPECT_THAT(menu(), Contains("Launch at startup"));
}

TEST_F(Tray, OnlyAnExactIdActs) {
    for (const char* id : {"version", "status", "Open", "open ", ""}) shell.pick(id);
    EXPECT_THAT(shell.calls, IsEmpty());
    choose("Open…");
    EXPECT_TRUE(shell.has_window());
}

TEST_F(Tray, TheRefresherSettlesBurstsPollsAndEndsWithItsCore) {
    // Each pass asks once whether the game runs.
    const auto passes_after = [&](Duration settle, Duration next_poll) {
        EXPECT_TRUE(sleeps_for(settle));
        game_questions = 0;
        clock.advance(settle);
        EXPECT_TRUE(sleeps_for(next_poll));
        shell.run_posted();
        return game_questions;
    };
    tray::spawn_refresher(desktop);
    EXPECT_EQ(passes_after(500ms, 4500ms), 1);

    set_server({.host = "first"});
    ASSERT_TRUE(sleeps_for(500ms));
    clock.advance(200ms);
    set_server({.host = "last"});
    cores.show_strip(StripState::stale);
    EXPECT_EQ(passes_after(300ms, 4s), 1);
    EXPECT_THAT(shell.tooltip, HasSubstr("paused · last"));

    cores.show_strip(StripState::gone);
    EXPECT_EQ(passes_after(500ms, 3500ms), 1);

    game_is_running = true;
    clock.advance(3500ms);
    EXPECT_EQ(passes_after(500ms, 4500ms), 1);
    EXPECT_THAT(shell.tooltip, HasSubstr("running, addon not seen"));

    runtime.block_on(stop_core(desktop));
    EXPECT_TRUE(runs_until([&] { return desktop.app.use_count() == 1; }));
}

}  // namespace
}  // namespace quillvane::test
