/*
 * Runs the simulated game on a virtual display and reads its strip with the real capture thread.
 * The fixture talks to the game in lines of text: it sends a command, then reads the answer up to
 * a closing line. One test compares a captured book with what the game itself reports, and the
 * other watches the process list as the game exits.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "capture/posix/virtual_display.h"
#include "capture/running_capture.h"
#include "os/game_process.h"

namespace qvn::capture {
namespace {

using test::eventually;

constexpr std::uint32_t kAuctions = 400;
constexpr int kMostScans = 10;

/// The simulated game with our addon loaded, in a window away from the screen's corner.
class RealWindow : public testing::Test {
protected:
    // Waits for the game's "ready" and drops what it prints before that, so that command() starts
    // reading at its own answer.
    RealWindow() {
        while (game.read_line() != "ready") continue;
    }

    /// The addon paints nothing unless the companion's data addon lies beside it.
    Path install_addons() const {
        std::filesystem::create_directory_symlink(test::must(fs::absolute("addon")),
                                                  addons / "Quillvane");
        addons.write("Quillvane_App/Quillvane_App.toc", "## Title: Quillvane App\n");
        return addons.path();
    }

    // Lines of an answer begin with two spaces. The first that doesn't ends it, must be "ok", and
    // is left out of the result.
    std::vector<std::string> command(std::string_view line) {
        game.write_line(line);
        std::vector<std::string> answer;
        while (answer.emplace_back(game.read_line()).starts_with("  ")) continue;
        EXPECT_EQ(answer.back(), "ok") << line;
        answer.pop_back();
        return answer;
    }

    bool is_listed() const {
        return std::ranges::any_of(os::list_processes(), [&](const os::ProcessEntry& process) {
            return std::cmp_equal(process.id, game.id()) && os::is_game_process_name(process.name);
        });
    }

    const test::VirtualDisplay display;
    const test::TempFolder addons;
    // Declared last because install_addons() needs the folder and the game needs DISPLAY to be
    // set. Destruction runs the other way, so the game goes before both.
    test::Child game{{QVN_GAME, "--addons", install_addons(), "--auctions",
                      std::to_string(kAuctions), "--x", "130", "--y", "75"}};
};

TEST_F(RealWindow, YieldsTheBookThatTheAddonScanned) {
    const test::RunningCapture capture;
    ASSERT_TRUE(eventually([&] { return capture.latest().strip == StripState::live; }));

    // A starved machine can miss a chunk in both passes; the house is then scanned again.
    for (int scans = 0; capture.latest().transfers.books_total == 0; ++scans) {
        ASSERT_LT(scans, kMostScans);
        const std::uint32_t previous_book = capture.latest().addon->last_book_at;
        for (const auto* step : {"close", "skip 1300", "open"}) command(step);
        // A new book time alone is not enough: the addon must also be back in phase 0 and name no
        // transfer before the loop looks at the total again.
        ASSERT_TRUE(eventually([&] {
            const strip::AddonState addon = *capture.latest().addon;
            return addon.last_book_at != previous_book && addon.phase == 0 && addon.transfer == 0;
        }));
    }

    CaptureSnapshot snapshot = capture.latest();
    const strip::DecodedBook book = snapshot.transfers.books.take().back();
    EXPECT_TRUE(book.complete);
    EXPECT_EQ(book.faction, 1);
    EXPECT_EQ(book.auctions, kAuctions);
    EXPECT_EQ(snapshot.transfers.refused, 0U);

    constexpr std::uint64_t kItem = 2589;
    std::uint64_t quantity = 0;
    for (const auto& entry : book.entries) {
        if (entry.key == kItem) quantity += std::uint64_t{entry.stack} * entry.count;
    }
    // The spaces round the number matter: without the last one, a quantity of 12 would also match
    // 120.
    EXPECT_THAT(command(fmt::format("offers {}", kItem)),
                testing::ElementsAre(testing::HasSubstr(fmt::format(" quantity={} ", quantity))));
}

TEST_F(RealWindow, CountsAsRunningUntilItEndsEvenIfNobodyReapsIt) {
    EXPECT_TRUE(is_listed());
    game.write_line("quit");
    siginfo_t ended{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so its process id still exists
    // when the list is read.
    ASSERT_EQ(waitid(P_PID, game.id(), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(is_listed());
}

}  // namespace
}  // namespace qvn::capture
