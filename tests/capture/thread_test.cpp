/*
 * Runs the whole capture loop on the test's own thread, with a scripted clock in place of real
 * time. A test first schedules what happens at which moment, such as paints, failures, window
 * moves and checks, and then calls run_until(), which returns once the loop has ended. Results
 * come from the published snapshots, the log and the fake screen's counters. Checks inside the
 * script see the state at that moment, and those after the run see the final one.
 */
#include "capture/thread.h"

#include "base/text.h"
#include "capture/fakes.h"

namespace qvn::capture {
namespace {

using os::Rect;
namespace painter = strip::painter;

/// The first or the second half of a pass: neither is the whole transfer.
std::vector<strip::BulkFrame> half_of(const std::vector<strip::BulkFrame>& pass, bool second) {
    // With an odd number of frames the second half gets the extra one: 5 split into 2 and 3.
    const auto middle = pass.begin() + static_cast<std::ptrdiff_t>(pass.size() / 2);
    return second ? std::vector(middle, pass.end()) : std::vector(pass.begin(), middle);
}

class CaptureThread : public testing::Test {
protected:
    /// Runs the thread's body here, through the clock's script, and shuts it down at `end`.
    void run_until(Duration end, std::optional<SearchRect> search_rect = {}) {
        // The shutdown must be scheduled before the loop starts, because run_capture() keeps this
        // thread until it ends. The value stays true afterwards, so a test that runs the loop
        // again has to send false first.
        clock.at(end, [this] { shutdown.send(true); });
        run_capture(screen, clock, search_rect, snapshots, shutdown.subscribe());
    }

    /// Paints a frame every 100 ms from `start`, and returns when the last one has been shown.
    Duration play(Duration start, const std::vector<strip::BulkFrame>& frames, std::uint16_t id,
                  strip::StripLock at = painter::kCorner) {
        for (const auto& frame : frames) {
            const strip::StripPayload payload{.seq = ++seq, .addon = {.transfer = id}};
            // Copies the payload and the frame, since the script runs long after this loop's
            // variables are gone. The time returned is 100 ms after the last paint: three frames
            // from 1 s are painted at 1.0, 1.1 and 1.2 s, and give 1.3 s.
            clock.at(start, [=, this] { screen.canvas.paint(payload, at).paint(frame, at); });
            start += 100ms;
        }
        return start;
    }

    /// The two passes of a transfer, after which the main strip names none.
    Duration send(Duration start, const std::vector<strip::BulkFrame>& first,
                  const std::vector<strip::BulkFrame>& second, std::uint16_t id,
                  strip::StripLock at) {
        // The second pass follows the first without a gap. An empty one adds no time, which lets
        // callers send a single pass and still get the idle strip after it.
        const Duration end = play(play(start, first, id, at), second, id, at);
        const strip::StripPayload idle{.seq = ++seq};
        clock.at(end, [=, this] { screen.canvas.paint(idle, at); });
        return end;
    }

    // Queues one error for the screen to give in place of a frame. Many calls in a row make every
    // reopened session fail too, until the queue is cleared.
    void fail_a_tick() { screen.upcoming.emplace_back(fail("device removed")); }

    std::ptrdiff_t times_logged(std::string_view part) const {
        const std::string text = log.text();
        return std::ranges::count_if(text::split(text, '\n'),
                                     [&](std::string_view line) { return line.contains(part); });
    }

    test::LogCapture log;
    test::ScriptedClock clock;
    test::FakeScreen screen;
    async::WatchSender<bool> shutdown;
    async::WatchSender<CaptureSnapshot> snapshots;
    // Optional so that a test can drop the last reader while the loop is running.
    std::optional<async::WatchReceiver<CaptureSnapshot>> reader = snapshots.subscribe();
    // Counted up when a paint is scheduled, not when it is shown, so paints should be scheduled in
    // the order in which they appear. It wraps from 255 to 0.
    std::uint8_t seq = 0;
};

TEST_F(CaptureThread, RetriesEveryFiveSecondsAndLogsAFailureOncePerOutage) {
    const Error denied{"Access is denied. (0x80070005)"};
    screen.refusal = denied;
    clock.at(22s, [&] {
        // Tries at 0, 5, 10, 15 and 20 s. The refusal is lifted at 22 s, so the try at 25 s is the
        // first to work.
        EXPECT_EQ(screen.opens, 5);
        EXPECT_EQ(reader->get().capture_error, denied.message);
        screen.refusal.reset();
    });
    clock.at(26s, [&] {
        EXPECT_EQ(reader->get(), CaptureSnapshot{.session = 1});
        // Starts a second outage: the queued error ends the running session, and the refusal keeps
        // the next from opening. That is why the warning is expected twice, although there are far
        // more failed tries.
        screen.refusal = denied;
        fail_a_tick();
    });
    run_until(40s, SearchRect{10, 20, 300, 50});

    // The end falls inside a five-second pause, so the exact time shows that a shutdown cuts the
    // pause short.
    EXPECT_EQ(clock.elapsed(), 40s);
    EXPECT_EQ(times_logged("WARN qvn::app::capture_task: capture unavailable: Access is denied. "
                           "(0x80070005) search=(10, 20, 300, 50)"),
              2);
    EXPECT_EQ(times_logged("capturing the strip found_window=false search=(10, 20, 300, 50)"), 1);
    EXPECT_EQ(times_logged("capture error, restarting: device removed"), 1);
}

TEST_F(CaptureThread, PausesWhenSessionsKeepFailingAtOnceButNotAfterOneThatWorked) {
    screen.canvas.paint(strip::StripPayload{});
    clock.at(2s, [&] {
        // Far more errors than the loop can use up by 14 s, so each session opened until then
        // fails on its first tick.
        for (int tick = 0; tick < 1000; ++tick) fail_a_tick();
    });
    clock.at(14s, [&] {
        EXPECT_EQ(screen.opens, 6) << "the first, three at 2 s, and one each at 7 s and 12 s";
        EXPECT_EQ(reader->get().capture_error, "device removed");
        EXPECT_EQ(reader->get().strip, StripState::gone);
        screen.upcoming.clear();
    });
    clock.at(20s, [&] {
        // The first error ends the session that has worked since 17 s, and the second ends its
        // successor at once. Both are reopened without a pause, which makes 6 + 1 + 2 = 9 opens.
        // With a pause, capture would not be back by 21 s.
        fail_a_tick();
        fail_a_tick();
    });
    run_until(21s);

    EXPECT_EQ(screen.opens, 9);
    EXPECT_EQ(reader->get().capture_error, std::nullopt);
    EXPECT_EQ(reader->get().strip, StripState::live);
}

TEST_F(CaptureThread, LogsAFailureThatPersistsOnceAndThenThatCaptureWorksAgain) {
    clock.at(2s, [&] {
        for (int tick = 0; tick < 1000; ++tick) fail_a_tick();
    });
    clock.at(60s, [&] {
        // At one try every 5 s there are about 15 opens by now, yet the log holds the error a
        // single time.
        EXPECT_GT(screen.opens, 12);
        screen.upcoming.clear();
    });
    run_until(70s);

    EXPECT_EQ(times_logged("capture error, restarting: device removed"), 1);
    // The log ends with a line break, so the split gives an empty last piece.
    EXPECT_THAT(text::split(log.text(), '\n'),
                testing::ElementsAre(testing::HasSubstr("capturing the strip"),
                                     testing::HasSubstr("capture error, restarting"),
                                     testing::HasSubstr("capturing the strip"), ""));
}

TEST_F(CaptureThread, KeepsItsSessionWhileTheGameIsMinimised) {
    screen.game_window = Rect{600, 100, 1280, 200};
    screen.canvas.paint(strip::StripPayload{}, {.x = 600, .y = 100, .cell = 4});
    std::size_t copies = 0;
    clock.at(2s, [&] {
        screen.minimised = true;
        copies = screen.copied.size();
    });
    clock.at(30s, [&] {
        // Not one copy is made in the 28 s while the game is minimised, and the strip counts as
        // gone although it is still painted.
        EXPECT_EQ(screen.copied.size(), copies);
        EXPECT_EQ(reader->get().strip, StripState::gone);
        screen.minimised = false;
    });
    clock.at(31s, [&] {
        EXPECT_EQ(reader->get().strip, StripState::live);
        copies = screen.copied.size();
    });
    run_until(32s);

    // One second at a wait of 40 ms gives 25 copies, so the pace must be back to normal after the
    // slow one used while minimised.
    EXPECT_GE(screen.copied.size() - copies, 25U) << "the found rate";
    EXPECT_EQ(screen.opens, 1);
    EXPECT_EQ(reader->get().session, 1U);
}

TEST_F(CaptureThread, LooksForTheWindowOnlyWhileTheStripIsNotLive) {
    clock.at(7s, [&] {
        screen.game_window = Rect{600, 100, 1280, 200};
        // Lies outside the fallback box of 512 by 64, so the first session can't see the strip,
        // however long it runs.
        screen.canvas.paint(strip::StripPayload{}, {.x = 600, .y = 100, .cell = 4});
    });
    // The window has been there since 7 s, but the look at 5 s came too early and the next is due
    // at 10 s.
    clock.at(9900ms, [&] { EXPECT_EQ(reader->get().strip, StripState::never); });
    run_until(30s);

    EXPECT_EQ(reader->get().strip, StripState::live);
    EXPECT_EQ(reader->get().session, 2U);
    // The strip is live in the second session, so the remaining 20 s add no lookup.
    EXPECT_EQ(screen.lookups, 4) << "two attempts, and the checks at 5 s and 10 s";
    EXPECT_EQ(times_logged("found_window=true search=(600, 100, 1112, 164)"), 1);
}

TEST_F(CaptureThread, ReadsTheBulkRowsOfAStripFoundAnywhereInTheFallbackBox) {
    const auto book = painter::sample_book(200);
    // At y = 56 with cells of 8, only the strip's first row lies in the 64 pixel high box. Its
    // five rows end at 56 + 40 = 96, which is just the bottom of the fallback bounds.
    const auto pass = painter::chunk_frames(9, painter::encode(book));
    // A game that begins under a title bar, and one further in; both with the largest cells.
    for (const strip::StripLock at : {strip::StripLock{0, 50, 8}, strip::StripLock{200, 56, 8}}) {
        SCOPED_TRACE(fmt::format("at ({}, {})", at.x, at.y));
        shutdown.send(false);
        screen.wipe().paint(strip::StripPayload{.seq = ++seq}, at);
        run_until(send(clock.elapsed() + 1s, pass, pass, 9, at) + 1s);

        EXPECT_EQ(reader->get().strip, StripState::live);
        // Both passes carry the whole book, but it may come out only once.
        EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
    }
}

TEST_F(CaptureThread, MovesFromTheFallbackBoxToTheWindowOnlyBetweenTransfers) {
    constexpr strip::StripLock kUnderTitleBar{0, 50, 8};
    const auto book = painter::sample_book(1000);
    const auto chunks = painter::chunk_frames(9, painter::encode(book));
    const auto fragments = painter::stream_frames(9, book.at, painter::encode_streamed(book));
    // At least four frames leave two or more in each half. At most thirty keep the first half
    // within 1.5 s, so that it starts after the window appears at 3 s and ends before the look at
    // 5 s.
    ASSERT_THAT(chunks.size(), testing::AllOf(testing::Ge(4U), testing::Le(30U)));
    ASSERT_THAT(fragments.size(), testing::AllOf(testing::Ge(4U), testing::Le(30U)));
    // When the look at 5 s finds the window, each of these alone is a transfer that a new session
    // would lose: one that the strip names but has sent nothing of yet, and half of one held, of
    // chunks or of fragments, while the strip names none. Then the game stalls for longer than the
    // strip stays live, which is no reason to move either. Only the halves together make the book.
    const struct {
        std::string_view name;
        std::vector<strip::BulkFrame> before;
        // The transfer that the strip names when the look at 5 s comes, where 0 stands for none.
        std::uint16_t named_at_the_look;
        std::vector<strip::BulkFrame> after;
    } cases[] = {
        {"named, nothing sent yet", {}, 9, chunks},
        {"chunks held", half_of(chunks, false), 0, half_of(chunks, true)},
        {"fragments held", half_of(fragments, false), 0, half_of(fragments, true)},
    };
    for (const auto& [name, before, named_at_the_look, after] : cases) {
        SCOPED_TRACE(name);
        const Duration start = clock.elapsed();
        shutdown.send(false);
        // The case before leaves a window behind, and this one has to start in the fallback box.
        screen.game_window.reset();
        screen.wipe().paint(strip::StripPayload{.seq = ++seq}, kUnderTitleBar);
        clock.at(start + 3s, [&] { screen.game_window = Rect{0, 50, 1280, 200}; });

        const auto gap = static_cast<int>(before.size()) * 100ms;
        // Counts back from 4.8 s so that the last frame's time is up just before the look: 10
        // frames would start at 3.8 s.
        const Duration paused = play(start + 4800ms - gap, before, 9, kUnderTitleBar);
        const strip::StripPayload between{.seq = ++seq, .addon = {.transfer = named_at_the_look}};
        clock.at(paused, [=, this] { screen.canvas.paint(between, kUnderTitleBar); });
        clock.at(start + 5200ms, [&] { screen.stalled = true; });
        clock.at(start + 5900ms, [&] {
            // No new frame for 700 ms makes the strip stale, but the session still has to stay
            // where it is.
            EXPECT_EQ(reader->get().strip, StripState::stale);
            screen.stalled = false;
        });
        const Duration end = play(start + 6s, after, 9, kUnderTitleBar);
        const strip::StripPayload idle{.seq = ++seq};
        clock.at(end, [=, this] { screen.canvas.paint(idle, kUnderTitleBar); });

        clock.at(end - 50ms, [&] { EXPECT_EQ(reader->get().session, 1U) << "mid transfer"; });
        clock.at(end + 400ms, [&] {
            EXPECT_EQ(reader->get().session, 2U);
            // The window changes again while the strip stays live inside it. The run goes on for
            // more than 5 s after this, long enough for another look, and the session must still
            // be the second.
            screen.game_window = Rect{0, 0, 1280, 200};
        });
        run_until(end + 6s);

        EXPECT_EQ(reader->get().session, 2U) << "a live strip in its window is not looked after";
        EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
    }
    EXPECT_EQ(times_logged("gave up"), 0);
    // One fallback session and one window session for each of the three cases.
    EXPECT_EQ(times_logged("capturing the strip found_window=false search=(0, 0, 512, 64)"), 3);
    EXPECT_EQ(times_logged("capturing the strip found_window=true search=(0, 50, 512, 114)"), 3);
}

TEST_F(CaptureThread, FollowsAGameClosedInMidTransferOnceItsStripIsGone) {
    constexpr strip::StripLock kUnderTitleBar{0, 50, 8};
    constexpr strip::StripLock kElsewhere{600, 100, 4};
    const auto book = painter::sample_book(200);
    const auto pass = painter::chunk_frames(9, painter::encode(book));
    screen.canvas.paint(strip::StripPayload{.seq = ++seq}, kUnderTitleBar);
    // The strip last named a transfer, and part of it is held: neither can hold the session for
    // good, or the game's new window would never be read.
    const auto first_half = half_of(pass, false);
    // The wipe comes when the last held frame has had its 100 ms. From then on no strip is seen,
    // and none ever says that transfer 9 has ended.
    clock.at(play(1s, first_half, 9, kUnderTitleBar), [&] { screen.wipe(); });
    clock.at(4s, [&] {
        screen.game_window = Rect{600, 100, 1280, 200};
        screen.canvas.paint(strip::StripPayload{.seq = ++seq}, kElsewhere);
    });
    clock.at(14s, [&] { EXPECT_EQ(reader->get().session, 2U); });
    // The new window sends transfer 9 in a single pass, so the new session has to read every chunk
    // of it.
    run_until(send(15s, pass, {}, 9, kElsewhere) + 1s);

    EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
}

TEST_F(CaptureThread, EndsASessionAtOnceWhenItsOwnWindowMovesAndSaysWhatItHeld) {
    constexpr strip::StripLock kBefore{0, 50, 8};
    constexpr strip::StripLock kAfter{600, 100, 4};
    const auto book = painter::sample_book(200);
    const auto pass = painter::chunk_frames(9, painter::encode(book));
    screen.game_window = Rect{0, 50, 1280, 200};
    screen.canvas.paint(strip::StripPayload{.seq = ++seq}, kBefore);
    // Half of the first pass is held when the window moves in mid-transfer.
    const auto first_half = half_of(pass, false);
    const strip::StripPayload sending{.seq = ++seq, .addon = {.transfer = 9}};
    clock.at(play(1s, first_half, 9, kBefore), [&] {
        // The session was opened on this window, so its box is now in the wrong place. Unlike a
        // session in the fallback box, it does not wait for the transfer to end, though the strip
        // still names 9.
        screen.game_window = Rect{600, 100, 1280, 200};
        screen.wipe().paint(sending, kAfter);
    });
    clock.at(5300ms, [&] { EXPECT_EQ(reader->get().session, 2U) << "at the look at 5 s"; });
    run_until(send(5500ms, pass, {}, 9, kAfter) + 1s);

    EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
    // What the old session held is dropped and logged with its count. The book comes from the full
    // pass sent at 5.5 s.
    EXPECT_EQ(times_logged(fmt::format("INFO qvn::strip::stream: gave up transfer 9 with {} of {} "
                                       "chunks: its capture session ended",
                                       first_half.size(), pass.size())),
              1);
}

TEST_F(CaptureThread, HandsOnABookOnceWheneverTheSessionRestartsAfterItsFirstPass) {
    const auto book = painter::sample_book(200);
    const auto transfer = painter::chunk_frames(9, painter::encode(book));
    const auto stream = painter::stream_frames(9, book.at, painter::encode_streamed(book));
    for (const auto& pass : {transfer, stream}) {
        // Steps come every third tick, so one of these restarts falls before the book's step.
        for (const Duration offset : {0ms, 40ms, 80ms}) {
            const Duration start = clock.elapsed();
            shutdown.send(false);
            screen.wipe().paint(strip::StripPayload{});
            // play() returns the time after the last frame, so 100 ms less is the moment when that
            // frame is painted. The offsets shift the pass by zero, one or two ticks of 40 ms.
            const Duration last_frame = play(start + 200ms + offset, pass, 9) - 100ms;
            // Scheduled from inside the script, so the error is queued 1 ms after the last frame
            // is up, and the session ends about when the book becomes complete.
            clock.at(last_frame, [&] { clock.at(clock.elapsed() + 1ms, [&] { fail_a_tick(); }); });
            // The same transfer is sent again to the new session, which must not count or hand on
            // its book a second time.
            run_until(play(last_frame + 200ms, pass, 9) + 1s);

            EXPECT_EQ(reader->get().session, 2U);
            // The session number and the total start over with each run, so every round expects
            // the same values.
            EXPECT_EQ(reader->get().transfers.books_total, 1U);
            EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
        }
    }
}

TEST_F(CaptureThread, WakesReadersOnlyForAChangeAndEndsWithTheLastOfThem) {
    clock.at(1s, [&] { EXPECT_TRUE(reader->changed().take()); });
    clock.at(20s, [&] {
        // The looks for a window since 1 s found nothing new, so they must not have woken the
        // reader.
        EXPECT_FALSE(reader->changed().take());
        reader.reset();
    });
    run_until(1min);
    // Dropping the reader ends the loop at once, long before the shutdown set for one minute.
    EXPECT_EQ(clock.elapsed(), 20s);
}

}  // namespace
}  // namespace qvn::capture
