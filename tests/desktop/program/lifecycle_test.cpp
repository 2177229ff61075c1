#include "lifecycle.h"

#include "desktop/program/fixture.h"
#include "prefs.h"

namespace quillvane::test {
namespace {

struct Start {
    Prefs prefs;
    bool by_autostart;
    enum { no_core, unpaired, paired } core;
    bool opens;
};

class WindowRule : public Program, public testing::WithParamInterface<Start> {};

TEST_P(WindowRule, OnlyAQuietStartStaysInTheTray) {
    const Start& start = GetParam();
    must(save_prefs(start.prefs, folder.path()));
    if (start.core == Start::no_core) cores.refusal = "no";
    cores.has_token = start.core == Start::paired;

    must(setup(desktop, start.by_autostart));

    EXPECT_EQ(shell.has_window(), start.opens);
    EXPECT_EQ(shell.at_login, !start.prefs.first_run_done);
    EXPECT_EQ(load_prefs(folder.path()), (Prefs{.first_run_done = true, .reopen = false}));
}

INSTANTIATE_TEST_SUITE_P(, WindowRule,
                         testing::Values(Start{{false, false}, true, Start::paired, true},
                                         Start{{true, false}, true, Start::unpaired, false},
                                         Start{{true, false}, true, Start::no_core, false},
                                         Start{{true, false}, false, Start::paired, false},
                                         Start{{true, false}, false, Start::unpaired, true},
                                         Start{{true, false}, false, Start::no_core, true},
                                         Start{{true, true}, true, Start::paired, true}));

using Lifecycle = Program;

Task<> nothing() {
    co_return;
}

TEST_F(Lifecycle, WithoutACoreTheTraySaysWhyAndQuitStillEnds) {
    folder.write("config.toml", "port = 5000");
    cores.refusal = "the port is taken";
    must(setup(desktop, false));

    EXPECT_TRUE(log.contains("ERROR quillvane: the app's core didn't start: the port is taken\n"));
    EXPECT_EQ(shell.tooltip, "quillvane — Not running: the port is taken");
    EXPECT_TRUE(shell.badged);
    EXPECT_THAT(menu(), Contains("(Open…)"));
    EXPECT_EQ(shell.window.address, "http://127.0.0.1:5000/");

    shell.pick("quit");
    ASSERT_TRUE(runs_until([&] { return shell.exit_codes == std::vector{0}; }));
}

TEST_F(Lifecycle, AFirstRunGoesOnPastEveryFailureButTheTrays) {
    folder.write("config.toml", "port = ");
    folder.write("desktop.json/in the way", "");
    cores.refusal = "broken settings";
    shell.refused = "set_start_at_login";
    must(setup(desktop, false));

    EXPECT_TRUE(log.contains(" WARN quillvane: couldn't enable launch at startup: refused\n"));
    EXPECT_TRUE(log.contains(" WARN quillvane: couldn't save desktop prefs: "));
    EXPECT_EQ(shell.window.address, "http://127.0.0.1:47850/");
}

TEST_F(Lifecycle, WithoutATrayTheSetupFails) {
    shell.refused = "create_tray";
    EXPECT_EQ(error_of(setup(desktop, false)), "refused");
    EXPECT_FALSE(shell.has_window());
}

TEST_F(Lifecycle, ASecondQuitWaitsForTheStopUnderWay) {
    cores.has_stuck_task = true;
    must(runtime.block_on(desktop.core.start()));

    runtime.spawn(quit(desktop));
    ASSERT_TRUE(sleeps_for(5s));
    // On one strand, so that the second has gone as far as it can once the strand is free again.
    const auto strand = runtime.make_strand();
    runtime.spawn(strand, quit(desktop));
    runtime.block_on(async::wait(runtime.spawn(strand, nothing()).ended()));
    shell.run_posted();
    EXPECT_THAT(shell.exit_codes, IsEmpty());

    clock.advance(5s);
    ASSERT_TRUE(runs_until([&] { return shell.exit_codes == std::vector{0, 0}; }));
}

}  // namespace
}  // namespace quillvane::test
