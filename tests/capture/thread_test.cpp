#include "capture/thread.h"

#include "base/text.h"
#include "capture/fakes.h"

namespace qvn::capture {
namespace {

using os::Rect;
namespace painter = strip::painter;

class CaptureThread : public testing::Test {
protected:
    /// Runs the thread's body here, through the clock's script, and shuts it down at `end`.
    void run_until(Duration end, std::optional<SearchRect> search_rect = {}) {
        clock.at(end, [this] { shutdown.send(true); });
        run_capture(screen, clock, search_rect, snapshots, shutdown.subscribe());
    }

    /// Paints a frame every 100 ms from `start`, and returns when the last one has been shown.
    Duration play(Duration start, const std::vector<strip::BulkFrame>& frames, std::uint16_t id,
                  strip::StripLock at = painter::kCorner) {
        for (const auto& frame : frames) {
            const strip::StripPayload payload{.seq = ++seq, .addon = {.transfer = id}};
            clock.at(start, [=, this] { screen.canvas.paint(payload, at).paint(frame, at); });
            start += 100ms;
        }
        return start;
    }

    /// The two passes of a transfer, after which the main strip names none.
    Duration send(Duration start, const std::vector<strip::BulkFrame>& first,
                  const std::vector<strip::BulkFrame>& second, std::uint16_t id,
                  strip::StripLock at) {
        const Duration end = play(play(start, first, id, at), second, id, at);
        const strip::StripPayload idle{.seq = ++seq};
        clock.at(end, [=, this] { screen.canvas.paint(idle, at); });
        return end;
    }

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
    std::optional<async::WatchReceiver<CaptureSnapshot>> reader = snapshots.subscribe();
    std::uint8_t seq = 0;
};

TEST_F(CaptureThread, RetriesEveryFiveSecondsAndLogsAFailureOncePerOutage) {
    const Error denied{"Access is denied. (0x80070005)"};
    screen.refusal = denied;
    clock.at(22s, [&] {
        EXPECT_EQ(screen.opens, 5);
        EXPECT_EQ(reader->get().capture_error, denied.message);
        screen.refusal.reset();
    });
    clock.at(26s, [&] {
        EXPECT_EQ(reader->get(), CaptureSnapshot{.session = 1});
        screen.refusal = denied;
        fail_a_tick();
    });
    run_until(40s, SearchRect{10, 20, 300, 50});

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
        for (int tick = 0; tick < 1000; ++tick) fail_a_tick();
    });
    clock.at(14s, [&] {
        EXPECT_EQ(screen.opens, 6) << "the first, three at 2 s, and one each at 7 s and 12 s";
        EXPECT_EQ(reader->get().capture_error, "device removed");
        EXPECT_EQ(reader->get().strip, StripState::gone);
        screen.upcoming.clear();
    });
    clock.at(20s, [&] {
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
        EXPECT_GT(screen.opens, 12);
        screen.upcoming.clear();
    });
    run_until(70s);

    EXPECT_EQ(times_logged("capture error, restarting: device removed"), 1);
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
        EXPECT_EQ(screen.copied.size(), copies);
        EXPECT_EQ(reader->get().strip, StripState::gone);
        screen.minimised = false;
    });
    clock.at(31s, [&] {
        EXPECT_EQ(reader->get().strip, StripState::live);
        copies = screen.copied.size();
    });
    run_until(32s);

    EXPECT_GE(screen.copied.size() - copies, 25U) << "the found rate";
    EXPECT_EQ(screen.opens, 1);
    EXPECT_EQ(reader->get().session, 1U);
}

TEST_F(CaptureThread, LooksForTheWindowOnlyWhileTheStripIsNotLive) {
    clock.at(7s, [&] {
        screen.game_window = Rect{600, 100, 1280, 200};
        screen.canvas.paint(strip::StripPayload{}, {.x = 600, .y = 100, .cell = 4});
    });
    clock.at(9900ms, [&] { EXPECT_EQ(reader->get().strip, StripState::never); });
    run_until(30s);

    EXPECT_EQ(reader->get().strip, StripState::live);
    EXPECT_EQ(reader->get().session, 2U);
    EXPECT_EQ(screen.lookups, 4) << "two attempts, and the checks at 5 s and 10 s";
    EXPECT_EQ(times_logged("found_window=true search=(600, 100, 1112, 164)"), 1);
}

TEST_F(CaptureThread, ReadsTheBulkRowsOfAStripFoundAnywhereInTheFallbackBox) {
    const auto book = painter::sample_book(200);
    const auto pass = painter::chunk_frames(9, painter::encode(book));
    // A game that begins under a title bar, and one further in; both with the largest cells.
    for (const strip::StripLock at : {strip::StripLock{0, 50, 8}, strip::StripLock{200, 56, 8}}) {
        SCOPED_TRACE(fmt::format("at ({}, {})", at.x, at.y));
        shutdown.send(false);
        screen.wipe().paint(strip::StripPayload{.seq = ++seq}, at);
        run_until(send(clock.elapsed() + 1s, pass, pass, 9, at) + 1s);

        EXPECT_EQ(reader->get().strip, StripState::live);
        EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
    }
}

TEST_F(CaptureThread, MovesFromTheFallbackBoxToTheWindowBetweenTransfers) {
    constexpr strip::StripLock kUnderTitleBar{0, 50, 8};
    const auto book = painter::sample_book(1000);
    const auto pass = painter::chunk_frames(9, painter::encode(book));
    const auto frames = static_cast<int>(pass.size());
    ASSERT_THAT(frames, testing::AllOf(testing::Ge(4), testing::Le(30)));
    screen.canvas.paint(strip::StripPayload{.seq = ++seq}, kUnderTitleBar);
    clock.at(3s, [&] { screen.game_window = Rect{0, 50, 1280, 200}; });
    // The first pass misses its last chunk, and the look at 5 s comes three frames into the
    // second: a new session could not complete the transfer.
    auto first_pass = pass;
    first_pass.pop_back();
    const Duration start = 5s - (frames + 2) * 100ms;
    const Duration end = send(start, first_pass, pass, 9, kUnderTitleBar);
    clock.at(end - 50ms, [&] { EXPECT_EQ(reader->get().session, 1U) << "mid transfer"; });
    clock.at(end + 200ms, [&] {
        EXPECT_EQ(reader->get().session, 2U);
        screen.game_window = Rect{0, 0, 1280, 200};
    });
    run_until(16s);

    EXPECT_EQ(reader->get().session, 2U) << "a live strip in its window is not looked after";
    EXPECT_EQ(reader->get().transfers.books_total, 1U);
    EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
    EXPECT_EQ(times_logged("gave up"), 0);
    EXPECT_EQ(times_logged("capturing the strip found_window=false search=(0, 0, 512, 64)"), 1);
    EXPECT_EQ(times_logged("capturing the strip found_window=true search=(0, 50, 512, 114)"), 1);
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
            const Duration last_frame = play(start + 200ms + offset, pass, 9) - 100ms;
            clock.at(last_frame, [&] { clock.at(clock.elapsed() + 1ms, [&] { fail_a_tick(); }); });
            run_until(play(last_frame + 200ms, pass, 9) + 1s);

            EXPECT_EQ(reader->get().session, 2U);
            EXPECT_EQ(reader->get().transfers.books_total, 1U);
            EXPECT_THAT(reader->get().transfers.books.take(), testing::ElementsAre(book));
        }
    }
}

TEST_F(CaptureThread, WakesReadersOnlyForAChangeAndEndsWithTheLastOfThem) {
    clock.at(1s, [&] { EXPECT_TRUE(reader->changed().take()); });
    clock.at(20s, [&] {
        EXPECT_FALSE(reader->changed().take());
        reader.reset();
    });
    run_until(1min);
    EXPECT_EQ(clock.elapsed(), 20s);
}

}  // namespace
}  // namespace qvn::capture
