/*
 * Drives a capture session tick by tick on a fake screen with a scripted clock, so that waits can
 * be compared exactly. Tests paint a strip or bulk frames, tick, and then look at the boxes
 * copied, the decoder's counters and the completed transfers. Several of them depend on the
 * session changing its box or pace after a tick, which shows only in the next one.
 */
#include "capture/session.h"

#include "capture/fakes.h"

namespace qvn::capture {
namespace {

using os::Rect;
using strip::StripLock;
using test::must;
namespace painter = strip::painter;

class Session : public testing::Test {
protected:
    void open() { session.emplace(must(CaptureSession::open(screen, clock, settings))); }

    /// Runs a tick, and gives the time that it waited.
    Duration tick() {
        const Duration before = clock.elapsed();
        must(session->tick());
        return clock.elapsed() - before;
    }

    /// Shows each frame for two ticks, as the addon's ten a second would.
    void show(std::span<const strip::BulkFrame> frames, StripLock at = painter::kCorner) {
        // The canvas is wiped first, so that a strip shown at a new place leaves no copy at the
        // old one.
        for (const auto& frame : frames) {
            screen.wipe().paint(strip::StripPayload{.seq = ++seq}, at).paint(frame, at);
            tick();
            tick();
        }
    }

    bool received_the_book() const {
        const auto& completed = session->stream().completed;
        return completed.size() == 1 && *completed.front().bytes == book;
    }

    test::ScriptedClock clock;
    test::FakeScreen screen;
    CaptureSettings settings{os::WindowId{7}, {0, 0, 512, 64}, {0, 0, 1280, 200}};
    // Declared after the clock and the screen it was opened with, so it is destroyed before them.
    std::optional<CaptureSession> session;
    std::uint8_t seq = 0;
    const strip::Bytes book = painter::encode(painter::sample_book(300));
    const std::vector<strip::BulkFrame> chunks = painter::chunk_frames(9, book);
};

TEST_F(Session, SlowsDownOnlyWhenTheStripHasBeenMissingForAWhile) {
    open();
    EXPECT_EQ(tick(), 0ms);
    EXPECT_EQ(tick(), 250ms);

    screen.canvas.paint(strip::StripPayload{});
    // A tick waits before it looks, so the one that finds the strip still waits 250 ms.
    EXPECT_EQ(tick(), 250ms);
    screen.wipe();
    // These 51 misses at 40 ms make 2040 ms without a strip. The last of them slows the pace,
    // which the next tick shows.
    for (int missed = 1; missed <= 51; ++missed) ASSERT_EQ(tick(), 40ms) << missed;
    EXPECT_EQ(tick(), 250ms);
}

TEST_F(Session, KeepsItsPaceThroughAStillScreenAndRejectedFrames) {
    screen.upcoming = {os::Acquired::no_new_frame};
    // One altered cell spoils the checksum: the strip is seen but refused, twice in the two ticks
    // that get a frame. That keeps the 40 ms pace, but must not narrow the box.
    screen.canvas.paint(strip::StripPayload{}).cell(painter::kCorner, 12, 0, {1, 2, 3});
    open();
    EXPECT_EQ(must(session->tick()), std::nullopt);
    EXPECT_EQ(tick(), 40ms);
    EXPECT_EQ(tick(), 40ms);
    EXPECT_EQ(session->decoder().counters.crc_fail, 2U);
    EXPECT_EQ(screen.copied.back(), settings.search_box);
}

TEST_F(Session, ReadsNothingWhileTheGameIsMinimised) {
    screen.canvas.paint(strip::StripPayload{});
    screen.minimised = true;
    open();
    tick();
    EXPECT_EQ(tick(), 1s);
    EXPECT_THAT(screen.copied, testing::IsEmpty());

    screen.minimised = false;
    EXPECT_EQ(tick(), 1s);
    EXPECT_EQ(tick(), 40ms);
}

TEST_F(Session, NarrowsToTheStripWithinTheBoundsAndTheMonitorAndWidensAgain) {
    // The monitor lies left of the primary one, so its own coordinates are not the desktop's.
    screen.monitor = {-1280, 100, 0, 300};
    const struct {
        Rect window;
        StripLock strip;
        // The strip is 128 by 5 cells, with 2 pixels added on each side and the result cut to
        // window and monitor. At (110, 74) with cells of 8 the right edge is 110 + 1024 + 2 =
        // 1136, and the bottom 74 + 40 + 2 = 116. In the last case the window runs on to 2000, so
        // the monitor's 1280 is the limit.
        Rect narrowed;
    } cases[] = {
        {{0, 0, 1280, 200}, {0, 0, 4}, {0, 0, 514, 22}},
        {{100, 50, 1280, 200}, {110, 74, 8}, {108, 72, 1136, 116}},
        {{100, 50, 700, 114}, {101, 90, 8}, {100, 88, 700, 114}},
        {{760, 0, 2000, 900}, {1000, 3, 4}, {998, 1, 1280, 25}},
    };
    for (const auto& [window, strip, narrowed] : cases) {
        const auto [left, top, right, bottom] = window;
        // The cases count from the monitor's corner, while settings are in desktop coordinates.
        settings.bounds = {left - 1280, top + 100, right - 1280, bottom + 100};
        settings.search_box = {left - 1280, top + 100, left - 1280 + 512, top + 100 + 64};
        session.reset();
        open();
        // Has to hold the widest narrowed box, 1024 + 4 pixels, and the height of the search box,
        // 64.
        EXPECT_EQ(screen.texture, os::Size(1028, 64));

        screen.wipe().paint(strip::StripPayload{}, strip);
        for (int ticks = 0; ticks < 3; ++ticks) tick();
        EXPECT_EQ(screen.copied.back(), narrowed);
        EXPECT_EQ(session->decoder().counters.searches, 1U) << "the lock has to move with the box";

        screen.wipe();
        // The first tick misses in the narrow box, and the second copies the wide one again.
        tick();
        tick();
        EXPECT_EQ(screen.copied.back(), Rect(left, top, left + 512, top + 64));
    }
}

TEST_F(Session, FollowsAStripThatShiftsInsideTheNarrowBox) {
    open();
    screen.canvas.paint(strip::StripPayload{});
    tick();
    // Only one pass is shown, so the session has to find the moved strip while the first chunk is
    // still up.
    show(chunks, {.x = 9, .y = 7, .cell = 4});
    EXPECT_TRUE(received_the_book());
}

TEST_F(Session, KeepsHalfATransferWhenAccessIsLostAndTheMonitorTurnsHdr) {
    ASSERT_GT(chunks.size(), 2U);
    open();
    show(std::span(chunks).first(2));

    screen.hdr = true;
    screen.upcoming = {os::Acquired::access_lost};
    EXPECT_EQ(must(session->tick()), std::nullopt);
    // The decoder starts afresh after lost access, while the chunks held in the stream must
    // survive, as the rest of the pass alone can't complete the book.
    EXPECT_EQ(session->decoder().counters.frames, 0U);
    tick();
    EXPECT_EQ(screen.copied.back(), settings.search_box);

    show(std::span(chunks).subspan(2));
    EXPECT_TRUE(received_the_book());
    EXPECT_TRUE(session->decoder().tone);
}

TEST_F(Session, RefusesABoxThatCannotBeCopied) {
    const auto refusal = [&](Rect box) {
        settings.search_box = box;
        return test::error_of(CaptureSession::open(screen, clock, settings));
    };
    EXPECT_EQ(refusal({1000, 0, 1512, 64}), "rectangle is not on a single monitor (0x80070057)");
    // Left lies beyond right here, which is refused with a different message from a box that
    // leaves the monitor.
    EXPECT_EQ(refusal({300, 0, 100, 64}), "region is not on this output (0x80070057)");
}

}  // namespace
}  // namespace qvn::capture
