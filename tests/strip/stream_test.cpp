/*
 * Drives the reassembly of bulk frames into whole transfers and streams, by pushing frames into
 * one `StreamState` under a clock that the tests move by hand. A transfer is known by its id and
 * made of chunks; a stream consists of fragments and a manifest, each sent as a message. The tests
 * cover repeats, damage, time limits, eviction and the memory of what has ended, and then what the
 * log says of each loss. A transfer that is given up may start again at once, while a closed
 * stream stays shut for two minutes.
 */
#include "strip/stream.h"

#include <functional>

#include "base/text.h"
#include "strip/painter/encoder.h"
#include "support/support.h"

namespace qvn::strip::stream {
namespace {

using namespace painter;
using testing::ElementsAre;
using testing::IsEmpty;
using Ids = std::vector<std::uint16_t>;

constexpr std::uint32_t kAt = 1'800'000'000;

/// Bytes that pass for a streamed book of `kAt`.
Bytes content(std::size_t size) {
    // The kind and the time take five bytes, so a smaller `size` still gives five.
    Bytes bytes = Writer().u8(7).u32(kAt);
    while (bytes.size() < size) bytes.push_back(bytes.size() % 251);
    return bytes;
}

/// A case of a transfer or a stream given up, and what the log says of it; nothing for none.
struct GivingUp {
    std::string name;
    std::function<void()> act;
    std::string logged;
};

class Reassembly : public testing::Test {
protected:
    /// What `act` logs of transfers and streams.
    static std::vector<std::string> lines_logged(const std::function<void()>& act) {
        // The capture must exist before `act` runs, or its lines would be missed.
        const test::LogCapture log;
        act();
        std::vector<std::string> lines;
        for (const std::string_view line : text::split(log.text(), '\n')) {
            constexpr std::string_view kTarget = "INFO qvn::strip::stream: ";
            if (const auto at = line.find(kTarget); at != line.npos) {
                // Only the text after the target is kept, so that whatever stands before it on the
                // line plays no part in the comparison.
                lines.emplace_back(line.substr(at + kTarget.size()));
            }
        }
        return lines;
    }

    /// Runs each case on a fresh state, and checks that it logs its line and no other.
    void expect_logged(const std::vector<GivingUp>& cases) {
        for (const auto& [name, act, logged] : cases) {
            SCOPED_TRACE(name);
            // The state is new for each case but `now` runs on, so cases may measure time only
            // from their own start.
            state = {};
            EXPECT_EQ(lines_logged(act),
                      logged.empty() ? std::vector<std::string>{} : std::vector{logged});
        }
    }

    void main_strip_names(std::uint16_t transfer) {
        note_frame(state, NewFrame{.payload = {.addon = {.transfer = transfer}}}, now);
    }

    void push(const BulkFrame& frame) { push_bulk_frame(state, frame, now); }

    void push(const std::vector<BulkFrame>& frames) {
        for (const BulkFrame& frame : frames) push(frame);
    }

    /// What has completed since the last call.
    std::vector<Bytes> delivered() {
        // The exchange empties `completed`, so a second call returns only what came after the
        // first.
        std::vector<Bytes> all;
        for (const auto& transfer : std::exchange(state.completed, {})) {
            all.push_back(*transfer.bytes);
        }
        return all;
    }

    StreamState state;
    Instant now;
};

class Transfer : public Reassembly {
protected:
    // The query takes `now` itself, so an expired transfer disappears from it without another
    // frame.
    std::optional<TransferProgress> progress() { return transfer_progress(state.transfers, now); }

    // Two full chunks and a third of one byte. `bytes` must be declared before `pass`, which is
    // built from it.
    const Bytes bytes = content(2 * kChunkBytes + 1);
    const std::vector<BulkFrame> pass = chunk_frames(1, bytes);
};

TEST_F(Transfer, CompletesOnceFromWhicheverPassBringsTheMissingChunk) {
    // The repeated chunk counts once, which leaves 2 of 3.
    push({pass[2], pass[2], pass[1]});
    EXPECT_EQ(progress(), (TransferProgress{2, 3}));
    push(pass);
    // This pass comes after completion. The transfer is remembered as done, so it neither
    // completes again nor shows as progress.
    push(pass);
    EXPECT_THAT(delivered(), ElementsAre(bytes));
    EXPECT_FALSE(progress());
}

TEST_F(Transfer, StartsAgainAfterAWrongChecksum) {
    auto damaged = pass;
    // One flipped bit is found only when all three chunks are there. The whole set is then
    // dropped, since the checksum cannot tell which chunk is bad.
    damaged[1].data[5] ^= 1;
    push(damaged);
    EXPECT_THAT(delivered(), IsEmpty());
    push(pass);
    EXPECT_THAT(delivered(), ElementsAre(bytes));
}

TEST_F(Transfer, ExpiresTwoMinutesAfterItsLastNewChunk) {
    push(pass[0]);
    now += 119s;
    push(pass[1]);
    now += 120s - 1ns;
    // A repeated chunk does not renew the two minutes. They run from `pass[1]` at 119 s, so the
    // transfer lives until just before 239 s.
    push(pass[1]);
    EXPECT_EQ(progress(), (TransferProgress{2, 3}));
    now += 1ns;
    EXPECT_FALSE(progress());
    // The two earlier chunks are gone, so this one starts again at 1 of 3.
    push(pass[2]);
    EXPECT_EQ(progress(), (TransferProgress{1, 3}));
}

TEST_F(Transfer, GivesWayToAnotherWithItsId) {
    // The id changes hands twice: the other transfer drops two chunks, and `pass[2]` then drops
    // that transfer.
    push({pass[0], pass[1], chunk_frames(1, content(2000))[0], pass[2]});
    EXPECT_THAT(delivered(), IsEmpty());
    EXPECT_EQ(progress(), (TransferProgress{1, 3}));
}

TEST_F(Transfer, AFifthEvictsTheOneThatWaitedLongest) {
    const auto push_later = [&](std::uint16_t id, int index) {
        now += 1s;
        push(chunk_frames(id, bytes)[index]);
    };
    for (const std::uint16_t id : Ids{1, 2, 3, 4}) push_later(id, 0);
    // The new chunk makes transfer 1 the most recent, and transfer 2 the one that waited longest.
    push_later(1, 1);
    EXPECT_EQ(progress(), (TransferProgress{2, 3}));
    push_later(5, 0);

    // Each id now gets its second and third chunks, which complete those that still hold the
    // first. Transfer 2 lost its first chunk and stays incomplete; it comes last so that its
    // return cannot push out another.
    for (const std::uint16_t id : Ids{1, 3, 4, 5, 2}) {
        push_later(id, 1);
        push_later(id, 2);
        EXPECT_EQ(delivered().size(), id == 2 ? 0U : 1U) << id;
    }
}

TEST_F(Transfer, SaysOnceHowManyChunksItHeldWhenItIsGivenUp) {
    const auto two_of_three = [&](auto then) {
        // The capture is by value because the returned function outlives this call and its
        // parameter `then`.
        return [=, this] {
            push({pass[0], pass[1], pass[0]});
            then();
        };
    };
    // Several cases push or ask once more after the loss, which would show a line logged twice.
    // Damage is noticed only with every chunk present, hence 3 of 3.
    expect_logged({
        {"idle", two_of_three([&] {
             now += 120s;
             push(chunk_frames(2, bytes)[0]);
             push(chunk_frames(2, bytes)[1]);
         }),
         "gave up transfer 1 with 2 of 3 chunks: no new chunk for two minutes"},
        {"replaced", two_of_three([&] { push(chunk_frames(1, content(2000))); }),
         "gave up transfer 1 with 2 of 3 chunks: another transfer took its id"},
        {"evicted", two_of_three([&] {
             for (const std::uint16_t id : Ids{2, 3, 4, 5}) {
                 now += 1s;
                 push(chunk_frames(id, bytes)[0]);
             }
         }),
         "gave up transfer 1 with 2 of 3 chunks: newer transfers needed its room"},
        {"damaged", two_of_three([&] {
             auto damaged = pass[2];
             damaged.data[0] ^= 1;
             push(damaged);
         }),
         "gave up transfer 1 with 3 of 3 chunks: its checksum failed"},
        {"dropped", two_of_three([&] { log_given_up(state, "its capture session ended"); }),
         "gave up transfer 1 with 2 of 3 chunks: its capture session ended"},
        {"completed", two_of_three([&] {
             push(pass);
             push(pass);
             log_given_up(state, "its capture session ended");
         }),
         ""},
    });
}

TEST_F(Transfer, TheLastFourAreKeptAndTheLastSixteenRemembered) {
    for (std::uint16_t id = 1; id <= 17; ++id) push(chunk_frames(id, content(5)));
    // Ids 2 to 17 are the sixteen remembered, so transfer 2 is taken for a repeat and the serial
    // stays at 17. Id 1 has been forgotten and completes anew as 18.
    push(chunk_frames(2, content(5)));
    EXPECT_EQ(state.serial, 17U);
    push(chunk_frames(1, content(5)));

    const auto serial = [](int value) { return testing::Field(&CompletedTransfer::serial, value); };
    EXPECT_THAT(state.completed, ElementsAre(serial(15), serial(16), serial(17), serial(18)));
}

class Stream : public Reassembly {
protected:
    static BulkFrame message(const Bytes& body) { return stream_frame(1, kAt, body); }

    // Sub-kind 0, the fragment's number and a body of zeros. It differs from the real fragment of
    // the same number even when the size is right.
    static BulkFrame fragment(int number, std::size_t size) {
        return message(Writer().u8(0).u16(number).append(Bytes(size)));
    }

    // Sub-kind 1, then the number of fragments, the length, a checksum of 0 and the kind. With
    // count 3 and length 3022 it agrees with the real manifest in all but the checksum.
    static BulkFrame manifest(int count, int length, int kind = 7) {
        return message(Writer().u8(1).u16(count).u32(length).u32(0).u8(kind));
    }

    std::optional<TransferProgress> progress() { return stream_progress(state.streams, now); }

    // 3022 bytes make fragments of 1506, 1506 and 10, so `pass[3]` is the manifest.
    const Bytes book = content(2 * 1506 + 10);
    const std::vector<BulkFrame> pass = stream_frames(1, kAt, book);
};

TEST_F(Stream, CompletesOnceInAnyOrder) {
    push({pass[2], pass[2]});
    // The total is 0 until the manifest tells it.
    EXPECT_EQ(progress(), (TransferProgress{1, 0}));
    push({pass[3], pass[0], pass[3]});
    EXPECT_EQ(progress(), (TransferProgress{2, 3}));
    push(pass);
    push(pass);
    EXPECT_THAT(delivered(), ElementsAre(book));
    EXPECT_FALSE(progress());

    // A length that divides evenly ends on a full fragment, with no empty one after it.
    const Bytes whole_fragments = content(2 * 1506);
    push(stream_frames(2, kAt, whole_fragments));
    EXPECT_THAT(delivered(), ElementsAre(whole_fragments));
}

TEST_F(Stream, IgnoresFramesThatCannotBeToldToBeItsOwn) {
    // A message of 2 is an abort. This one fails its checksum and must not close the stream; the
    // abort for `kAt + 1` belongs to another time, and id 0 carries no stream.
    BulkFrame damaged = message({2});
    damaged.sum ^= 1;
    push({pass[0], damaged, message({}), stream_frame(1, kAt + 1, Bytes{2})});
    push(stream_frames(0, kAt, book));
    push({pass[1], pass[2], pass[3]});
    EXPECT_THAT(delivered(), ElementsAre(book));
}

TEST_F(Stream, IsClosedForTwoMinutesByAnAbortOrAContradiction) {
    // With the manifest's count of 3, numbers 0 to 2 are valid, so fragment 3 contradicts it
    // whichever of the two comes first. The limit is 4096 fragments, so 4096 is already too high
    // as a number. The miscounted manifest claims three fragments for 3012 bytes, which fill
    // exactly two.
    const std::map<std::string, std::vector<BulkFrame>> cases = {
        {"abort", {pass[0], message({2})}},
        {"abort before the start", {message({2})}},
        {"unknown message", {message({3, 0, 0, 0})}},
        {"empty fragment", {fragment(0, 0)}},
        {"fragment beyond the limit", {fragment(4096, 1506)}},
        {"changed fragment", {pass[0], fragment(0, 1506)}},
        {"fragment beyond the manifest", {pass[3], fragment(3, 1506)}},
        {"manifest below a fragment", {fragment(3, 1506), pass[3]}},
        {"short fragment", {pass[3], fragment(1, 1505)}},
        {"long last fragment", {fragment(2, 11), pass[3]}},
        {"changed manifest", {pass[3], manifest(3, 3022)}},
        {"empty manifest", {manifest(0, 0)}},
        {"manifest beyond the limit", {manifest(4097, 4097 * 1506)}},
        {"miscounted manifest", {manifest(3, 2 * 1506)}},
        {"manifest of another kind", {manifest(3, 3022, 5)}},
        {"long manifest", {message(Writer().u8(1).u16(3).u32(3022).u32(0).u8(7).u8(0))}},
        {"wrong checksum", {pass[0], pass[1], pass[2], manifest(3, 3022)}},
        {"no streamed book", stream_frames(1, kAt, Writer().u8(3).u32(kAt).bytes())},
        {"book of another time", stream_frames(1, kAt, Writer().u8(7).u32(kAt + 1).bytes())},
        {"book without a time", stream_frames(1, kAt, Bytes{7})},
    };
    for (const auto& [name, frames] : cases) {
        SCOPED_TRACE(name);
        state = {};
        push(frames);
        EXPECT_FALSE(progress());
        now += 120s - 1ns;
        // A whole pass just before the two minutes end is ignored, and it does not extend them:
        // the same pass is accepted one nanosecond later.
        push(pass);
        EXPECT_THAT(delivered(), IsEmpty());
        now += 1ns;
        push(pass);
        EXPECT_THAT(delivered(), ElementsAre(book));
    }
}

TEST_F(Stream, SaysOnceHowManyFragmentsItHeldWhenItIsGivenUp) {
    // One fragment, the manifest and a repeat, so the count stays at 1 and the total is known.
    const auto one_of_three = [&](auto then) {
        return [=, this] {
            push({pass[0], pass[3], pass[0]});
            then();
        };
    };
    const std::string held = "gave up stream 1 with 1 of 3 fragments: ";
    // A fragment of zeros with the right size contradicts nothing by itself, so the damaged case
    // is found by the checksum, after all three have come. A fragment 0 of another size is refused
    // at once.
    expect_logged({
        {"aborted", one_of_three([&] { push({message({2}), message({2})}); }),
         held + "aborted, or a frame is malformed"},
        {"aborted before its manifest",
         [&] {
             // No manifest has come, so the total is logged as a question mark. The pass that
             // follows meets a closed stream and adds no line.
             push({pass[0], pass[1], message({2})});
             push(pass);
         },
         "gave up stream 1 with 2 of ? fragments: aborted, or a frame is malformed"},
        {"contradicted", one_of_three([&] { push({fragment(0, 1505), pass[1]}); }),
         held + "a frame contradicts it"},
        {"damaged", one_of_three([&] { push({fragment(1, 1506), pass[2]}); }),
         "gave up stream 1 with 3 of 3 fragments: its checksum failed"},
        {"no book of its time",
         [&] { push(stream_frames(1, kAt, Writer().u8(7).u32(kAt + 1).bytes())); },
         "gave up stream 1 with 1 of 1 fragments: its fragments join to no book of its time"},
        {"evicted", one_of_three([&] {
             for (const std::uint16_t id : Ids{2, 3}) {
                 now += 1s;
                 push(stream_frames(id, kAt, book)[0]);
             }
         }),
         held + "newer streams needed its room"},
        {"no longer named", one_of_three([&] {
             // The other name must last two seconds. Naming the stream again afterwards neither
             // revives it nor logs a second line.
             main_strip_names(9);
             now += 2s;
             main_strip_names(9);
             main_strip_names(1);
         }),
         held + "the strip names another transfer"},
        {"idle", one_of_three([&] {
             now += 120s;
             main_strip_names(1);
             main_strip_names(1);
         }),
         held + "no new fragment for two minutes"},
        {"dropped", one_of_three([&] { log_given_up(state, "its capture session ended"); }),
         held + "its capture session ended"},
        {"completed", one_of_three([&] {
             push(pass);
             push(pass);
             log_given_up(state, "its capture session ended");
         }),
         ""},
        {"aborted unopened", [&] { push({message({2}), pass[0], fragment(0, 0)}); }, ""},
    });
}

TEST_F(Stream, OnlyTheLastSixteenClosedAreRemembered) {
    // An abort closes a stream that was never opened, so each of the seventeen ids is remembered
    // as closed.
    for (std::uint16_t id = 1; id <= 17; ++id) push(stream_frame(id, kAt, Bytes{2}));
    push(stream_frames(2, kAt, book));
    EXPECT_THAT(delivered(), IsEmpty());
    // The seventeenth closure pushed out the first, so id 1 is open again, while id 2 above was
    // still shut.
    push(stream_frames(1, kAt, book));
    EXPECT_THAT(delivered(), ElementsAre(book));
}

TEST_F(Stream, AThirdClosesTheOneThatWaitedLongest) {
    // The second frame of stream 1 is a repeat, yet it counts as activity here: stream 2 is the
    // one that gives way to stream 3. Stream 2 is then closed, so even a whole pass does not bring
    // it back.
    for (const std::uint16_t id : Ids{1, 2, 1, 3}) {
        now += 1s;
        push(stream_frames(id, kAt, book)[0]);
    }
    for (const std::uint16_t id : Ids{1, 2, 3}) {
        push(stream_frames(id, kAt, book));
        EXPECT_EQ(delivered().size(), id == 2 ? 0U : 1U) << id;
    }
}

TEST_F(Stream, IsClosedWhenTheMainStripStopsNamingItForTwoSeconds) {
    push(pass[0]);
    main_strip_names(0);
    now += 1s;
    // Being named again cancels the count begun by the 0, so the two seconds start at the 9 that
    // follows.
    main_strip_names(1);
    main_strip_names(9);
    now += 2s - 1ns;
    note_frame(state, SameFrame{}, now);
    EXPECT_EQ(state.last_good, now);

    now += 1ns;
    // Two seconds have now passed, but a frame without a readable strip neither closes the stream
    // nor moves `last_good`.
    note_frame(state, NoStrip{}, now);
    note_frame(state, FrameError{}, now);
    EXPECT_EQ(state.last_good, now - 1ns);
    EXPECT_TRUE(progress());

    // An unchanged strip still names 9, so this frame is the one that closes the stream.
    note_frame(state, SameFrame{}, now);
    push(pass);
    EXPECT_FALSE(progress());
    EXPECT_THAT(delivered(), IsEmpty());
}

TEST_F(Stream, IsForgottenButNotClosedAfterTwoSilentMinutes) {
    push({pass[0], pass[1]});
    now += 120s;
    EXPECT_FALSE(progress());
    main_strip_names(1);
    // Silence leaves no closure behind. The stream opens anew, without its earlier fragments or a
    // total.
    push(pass[2]);
    EXPECT_EQ(progress(), (TransferProgress{1, 0}));
}

/// A strip that starts a new transfer or stream on every frame, 25 frames a second for 10 s: five
/// are told whole, and the rest counted in one line when their minute or their session ends.
TEST_F(Reassembly, TellsAFewGivenUpAMinuteAndCountsTheRest) {
    constexpr int kFrames = 250;
    const Bytes bytes = content(2 * kChunkBytes + 1);
    struct Flood {
        std::string name;
        std::function<BulkFrame(std::uint16_t)> frame;
        int kept;
        std::string told;
    };
    const std::vector<Flood> floods = {
        {"transfers", [&](std::uint16_t id) { return chunk_frames(id, bytes)[0]; }, 4,
         "gave up transfer {} with 1 of 3 chunks: {}"},
        {"streams", [&](std::uint16_t id) { return stream_frames(id, kAt, bytes)[0]; }, 2,
         "gave up stream {} with 1 of ? fragments: {}"},
    };
    for (const auto& [name, frame, kept, told] : floods) {
        SCOPED_TRACE(name);
        const auto pushed_out = [&](int id) {
            const std::string why = fmt::format("newer {} needed its room", name);
            return fmt::format(fmt::runtime(told), id, why);
        };
        // Those still held at the end and the five told singly are left out: 250 - 4 - 5 = 241
        // transfers, and 250 - 2 - 5 = 243 streams.
        const std::string counted =
            fmt::format("gave up {} more {} in the last minute", kFrames - kept - 5, name);
        const auto flood = [&] {
            state = {};
            for (int id = 1; id <= kFrames; ++id) {
                // 250 steps of 40 ms make the 10 s.
                now += 40ms;
                main_strip_names(static_cast<std::uint16_t>(id));
                push(frame(static_cast<std::uint16_t>(id)));
            }
        };
        std::vector<std::string> first;
        for (int id = 1; id <= 5; ++id) first.push_back(pushed_out(id));

        auto expected = first;
        expected.push_back(counted);
        // The three notes fall 60, 70 and 80 s after the start, and the count must appear just
        // once among them. `NoStrip` lets time pass without judging which transfer the strip
        // names, and what is still held has not yet waited two minutes.
        EXPECT_EQ(lines_logged([&] {
                      flood();
                      now += 50s;
                      note_frame(state, NoStrip{}, now);
                      now += 10s;
                      note_frame(state, NoStrip{}, now);
                      now += 10s;
                      note_frame(state, NoStrip{}, now);
                  }),
                  expected);

        // When the session ends, those still held are told one by one, beyond the five, and the
        // count of the rest comes last.
        expected = first;
        for (int id = kFrames - kept + 1; id <= kFrames; ++id) {
            expected.push_back(fmt::format(fmt::runtime(told), id, "its capture session ended"));
        }
        expected.push_back(counted);
        EXPECT_EQ(lines_logged([&] {
                      flood();
                      log_given_up(state, "its capture session ended");
                  }),
                  expected);
    }
}

}  // namespace
}  // namespace qvn::strip::stream
