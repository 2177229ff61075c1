/*
 * Drives a tracker by hand: frames go into a strip stream, a step at a chosen time turns that
 * stream into a snapshot, and the checks read the snapshot and the captured log. The tracker, the
 * stream and the transfer id last for a whole test, so what a step reports depends on the frames
 * and steps before it. Snapshots share their lists of transfers: taking a list from one empties it
 * for the others.
 */
#include "capture/tracker.h"

#include "strip/painter/encoder.h"
#include "support/support.h"

namespace qvn::capture {
namespace {

namespace painter = strip::painter;

class Tracking : public testing::Test {
protected:
    // Runs without a decoder. The time counts from the same zero at which `push` stamps its
    // frames.
    CaptureSnapshot step(Duration time = {}) {
        return tracker.step(stream, nullptr, Instant(time));
    }

    void push(const strip::BulkFrame& frame) {
        strip::stream::push_bulk_frame(stream, frame, Instant());
    }

    void receive(const strip::Bytes& transfer) {
        // The id goes up before each transfer, so the chunks of two transfers in one test never
        // carry the same one.
        for (const auto& frame : painter::chunk_frames(++id, transfer)) push(frame);
    }

    void receive_book(std::uint32_t at) { receive(painter::encode(painter::sample_book(3, at))); }

    static std::vector<std::uint32_t> take_book_times(CaptureSnapshot snapshot) {
        std::vector<std::uint32_t> times;
        for (const auto& book : snapshot.transfers.books.take()) times.push_back(book.at);
        return times;
    }

    test::LogCapture log;
    Tracker tracker;
    strip::StreamState stream;
    std::uint16_t id = 0;
};

TEST_F(Tracking, AgesTheStripAndKeepsWhatTheAddonSaidLast) {
    EXPECT_EQ(step(), CaptureSnapshot{});

    const strip::StripPayload payload{.addon = {.addon_build = 2, .faction = 1}};
    strip::stream::note_frame(stream, strip::NewFrame{payload}, Instant(1s));
    // The frame was seen at 1 s. The strip is live up to an age of exactly 500 ms and stale up to
    // exactly 10.5 s; one nanosecond more changes the state.
    EXPECT_EQ(step(1500ms).strip, StripState::live);
    EXPECT_EQ(step(1500ms + 1ns).strip, StripState::stale);
    EXPECT_EQ(step(11500ms).strip, StripState::stale);
    EXPECT_EQ(step(11500ms + 1ns).strip, StripState::gone);
    EXPECT_EQ(step(1h).addon, payload.addon);
}

TEST_F(Tracking, DecodesEachKindOnceAndCountsRefusals) {
    const strip::DecodedScan scan{.at = 5, .faction = 1, .items = {{2589, 40, 7}}};
    const strip::DecodedCatalogue names{6, 2, "1.15.7", {{.key = 2589, .name = "Linen Cloth"}}};
    const auto book = painter::sample_book(20);
    receive(painter::encode(scan));
    receive(painter::encode(names));
    receive(painter::encode_streamed(book));
    // A book without auctions is valid, so it is not refused, but it is neither listed, counted
    // nor logged.
    receive(painter::encode(strip::DecodedBook{.at = 7, .faction = 1}));
    step();
    // Two bytes are too few for the first three kinds, which are refused. Kind 9 is unknown: it is
    // logged as ignored and leaves the count of refusals at 3.
    for (const std::uint8_t kind : strip::Bytes{2, 5, 4, 9}) receive({kind, 0});

    TransferLists lists = step().transfers;
    EXPECT_THAT(lists.scans.take(), testing::ElementsAre(scan));
    EXPECT_THAT(lists.books.take(), testing::ElementsAre(book));
    EXPECT_THAT(lists.catalogues.take(), testing::ElementsAre(names));
    EXPECT_EQ(std::tuple(lists.scans_total, lists.books_total, lists.catalogues_total),
              std::tuple(1, 1, 1));
    EXPECT_EQ(lists.refused, 3U);
    // A step with no new frame must not decode or count anything a second time.
    EXPECT_EQ(step().transfers, lists);
    for (const auto* line :
         {"INFO qvn::app::tracker: scan at 5 on the bulk strip (1 keys, complete: false)",
          "INFO qvn::app::tracker: catalogue of 1 names (client 1.15.7)",
          "WARN qvn::app::tracker: a scan of 2 bytes was refused",
          "WARN qvn::app::tracker: an order book of 2 bytes was refused",
          "WARN qvn::app::tracker: a catalogue of 2 bytes was refused",
          "DEBUG qvn::app::tracker: a transfer of kind 9 ignored"}) {
        EXPECT_THAT(log.text(), testing::HasSubstr(line));
    }
    EXPECT_THAT(log.text(),
                testing::HasSubstr(fmt::format(
                    "INFO qvn::app::tracker: order book at {} ({} auctions, complete: true)",
                    book.at, book.auctions)));
    // Six lines from the loop and one for the streamed book.
    EXPECT_EQ(std::ranges::count(log.text(), '\n'), 7) << "the empty book goes unmentioned";
}

TEST_F(Tracking, KeepsTheLastFourBooksAcrossSessionsUntilTheyAreTaken) {
    for (const std::uint32_t at : {1, 2, 3}) receive_book(at);
    const CaptureSnapshot earlier = step();

    tracker.session_opened();
    // The new session starts with an empty stream, so books 1 to 3 can only come from the tracker.
    stream = {};
    for (const std::uint32_t at : {4, 5, 6}) receive_book(at);
    const CaptureSnapshot later = step();

    EXPECT_NE(later.transfers, earlier.transfers);
    EXPECT_EQ(later.transfers.books_total, 6U);
    // Six books arrived and four are kept, so 1 and 2 have dropped out, while the total still
    // counts them.
    EXPECT_THAT(take_book_times(later), testing::ElementsAre(3, 4, 5, 6));
    EXPECT_THAT(take_book_times(earlier), testing::IsEmpty());
    EXPECT_THAT(take_book_times(step()), testing::IsEmpty());
}

TEST_F(Tracking, ReportsTheProgressOfAStreamBeforeThatOfATransfer) {
    push(painter::chunk_frames(1, strip::Bytes(4000, 3)).front());
    EXPECT_EQ(step().transfers.receiving, strip::TransferProgress(1, 3));

    // The transfer above is still unfinished at one chunk of three, yet the stream is reported,
    // with 0 in place of a total.
    const auto fragments = painter::stream_frames(2, 77, strip::Bytes(9000, 7));
    push(fragments[0]);
    push(fragments[1]);
    EXPECT_EQ(step().transfers.receiving, strip::TransferProgress(2, 0));
    // After 120 s without a frame neither of the two counts as being received.
    EXPECT_EQ(step(120s).transfers.receiving, std::nullopt);
}

TEST_F(Tracking, KeepsTheDecodersReadingsWhileThereIsNoDecoder) {
    strip::DecoderState decoder;
    // A tone that is present is what makes the snapshot say `hdr`.
    decoder.tone.emplace();
    decoder.counters = {.color_shift = 3, .crc_fail = 4, .last_color_error = 5};
    tracker.step(stream, &decoder, Instant());
    EXPECT_EQ(step(), (CaptureSnapshot{
                          .hdr = true, .color_shift = 3, .last_color_error = 5, .crc_fail = 4}));
}

}  // namespace
}  // namespace qvn::capture
