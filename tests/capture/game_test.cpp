/*
 * Checks where capture looks for the game, and how the game's process is told from others. The
 * lookup runs against a fake screen whose client area each case sets, and its whole result is
 * compared. The process filter gets fixed names and ids, while the listing reads the real
 * processes of the machine.
 */
#include <limits>

#include "capture/fakes.h"
#include "capture/game_window.h"
#include "os/game_process.h"
#include "os/process.h"

namespace qvn::capture {
namespace {

using os::Rect;

TEST(GameWindow, GivesTheCornerOfTheWindowOrElseTheFallback) {
    constexpr auto kFar = std::numeric_limits<std::int32_t>::max();
    constexpr os::WindowId kFound{7};
    constexpr Rect kConfigured{100, 200, 300, 250};
    const struct {
        std::optional<Rect> client_area;
        std::optional<Rect> search_rect;
        // A found window is searched in its top left 512 by 64 pixels, cut to the client area:
        // {10, 20, 810, 60} gives a right edge of 522, but a bottom of 60, not 84. An empty client
        // area counts as no window. Fallback bounds that would overflow stop at the largest int32.
        WindowLookup expected;
    } cases[] = {
        // Room for the bulk rows of a strip anywhere in the box, at the largest cell size.
        {{}, {}, {{}, {0, 0, 512, 64}, {0, 0, 1312, 96}}},
        {{}, kConfigured, {{}, kConfigured, {100, 200, 1140, 282}}},
        {Rect{5, 5, 5, 5}, kConfigured, {{}, kConfigured, {100, 200, 1140, 282}}},
        {Rect{10, 20, 810, 60}, kConfigured, {kFound, {10, 20, 522, 60}, {10, 20, 810, 60}}},
        {Rect{-400, 0, -100, 900}, {}, {kFound, {-400, 0, -100, 64}, {-400, 0, -100, 900}}},
        {{}, Rect{kFar, 0, 0, 99}, {{}, {kFar, 0, 0, 99}, {kFar, 0, kFar, 131}}},
        {{}, Rect{0, 0, kFar, kFar}, {{}, {0, 0, kFar, kFar}, {0, 0, kFar, kFar}}},
    };
    for (const auto& [client_area, search_rect, expected] : cases) {
        test::FakeScreen screen;
        screen.game_window = client_area;
        EXPECT_EQ(find_game_window(screen, search_rect), expected)
            << fmt::format("{}", expected.bounds);
    }
}

TEST(GameProcess, IsKnownByItsName) {
    for (const auto* name : {"Wow.exe", "WowClassic.exe", "WOW.EXE", "wow-64.exe"}) {
        EXPECT_TRUE(os::is_game_process_name(name)) << name;
    }
    for (const auto* name : {"Wow.exe.bak", "Wow", "MyWow.exe", "Brindle.exe", ""}) {
        EXPECT_FALSE(os::is_game_process_name(name)) << name;
    }
    // System has the lowest id but is no game, so the answer is 4200, and with System alone there
    // is none.
    const std::vector<os::ProcessEntry> all{{4, "System"}, {9000, "Wow.exe"}, {4200, "WowB.exe"}};
    EXPECT_EQ(os::min_game_process(all), 4200U);
    EXPECT_EQ(os::min_game_process(std::span(all).first(1)), std::nullopt);
}

TEST(ProcessList, HoldsThisProcess) {
    const auto processes = os::list_processes();
    const auto self = std::ranges::find(processes, os::process_id(), &os::ProcessEntry::id);
    ASSERT_NE(self, processes.end());
    EXPECT_THAT(self->name, testing::AnyOf("capture_test", "capture_test.exe"));
}

}  // namespace
}  // namespace qvn::capture
