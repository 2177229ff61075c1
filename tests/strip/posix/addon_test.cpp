// What the addon's own Lua encodes, through pixels and back to the same values.

#include <random>

#include "strip/book.h"
#include "strip/catalogue.h"
#include "strip/item_key.h"
#include "strip/painter/canvas.h"
#include "strip/scan.h"
#include "strip/stream.h"
#include "support/posix/run.h"
#include "support/support.h"

namespace qvn::strip {
namespace {

using namespace painter;

// The same number as AT in the Lua prelude, so the two must change together. It is above 2^31 - 1,
// so it also shows that a time survives as an unsigned 32-bit number.
constexpr std::uint32_t kAt = 4'000'000'000;
// A key holds the item in its low 31 bits and the variant in the 22 bits above. Item 2^31 - 1 with
// variant 4194303, which is 65536 + LAST_SPECIES, fills all 53, the most that a Lua 5.1 number
// counts without gaps.
constexpr std::uint64_t kLargestKey = (1ULL << 53) - 1;
constexpr std::uint64_t kLargestPrice = (1ULL << 48) - 1;
constexpr std::uint32_t kLargestAmount = (1U << 31) - 1;

/// `show` writes one update as the colours of its cells, with black for a hidden bulk strip.
constexpr std::string_view kPrelude = R"(
    local ns = {}
    assert(loadfile("addon/Core/Strip.lua"))("Quillvane", ns)
    local Strip, AT, LAST_SPECIES = ns.Strip, 4000000000, 4194303 - 65536
    local encoder, sender, tick = Strip.newEncoder(), Strip.newBulkSender(), 0

    local function show(payload, bulk)
        for _, color in ipairs(Strip.FIXED) do io.write(string.char(unpack(color))) end
        io.write(string.char(unpack((select(2, encoder:update(payload))))))
        io.write(bulk and string.char(unpack(bulk)) or string.rep("\0", Strip.BULK_FRAME))
    end
    local function update()
        tick = (tick + 1) % 256
        show({ tick = tick, transfer = sender:progress().transfer }, sender:next())
    end
    local function drain()
        while sender:active() do update() end
    end
    local function send(bytes)
        assert(sender:start(65535, bytes))
        drain()
    end
    local function stream(book)
        sender:startStream(65534, AT)
        local pack = book:encoder(AT, 2, true, function(bytes) sender:appendStream(bytes) end)
        while not pack(60) do update() end
        assert(sender:sealStream())
        drain()
    end
)";

/// The screen after each update that `script` makes.
std::vector<Canvas> screens_of(const std::string& script) {
    // The dash makes lua5.1 read its program from standard input.
    const std::string output = test::run({"lua5.1", "-"}, std::string(kPrelude) + script);
    std::vector<Canvas> screens;
    // The loop has no step of its own: `channel` advances `next`, and one screen takes (28 + 4 *
    // 128) * 3 = 1620 bytes.
    for (std::size_t next = 0; next < output.size();) {
        // With `at`, output that ends inside a screen throws instead of being read past its end.
        const auto channel = [&] { return static_cast<std::uint8_t>(output.at(next++)); };
        Canvas& screen = screens.emplace_back(512, 20);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < (row == 0 ? 28 : 128); ++column) {
                // Braces evaluate their elements from left to right, which keeps the three
                // channels in the order written; arguments of an ordinary call would have no such
                // order.
                screen.cell(kCorner, column, row, {channel(), channel(), channel()});
            }
        }
    }
    return screens;
}

/// The one transfer that the screens bring, when they are seen a tenth of a second apart.
Bytes receive(const std::vector<Canvas>& screens) {
    DecoderState decoder;
    StreamState state;
    Instant now;
    for (const Canvas& screen : screens) {
        now += 100ms;
        stream::note_frame(state, decoder::decode_sdr_frame(decoder, screen.sdr().view()), now);
        // Taking the frame out leaves `decoder.bulk` empty, so a later screen without a bulk frame
        // cannot push this one again.
        if (auto frame = std::exchange(decoder.bulk, {})) {
            stream::push_bulk_frame(state, *frame, now);
        }
    }
    // A serial of 1 means that just one transfer completed, though the screens may repeat its
    // frames.
    EXPECT_EQ(state.serial, 1U);
    return *state.completed.at(0).bytes;
}

/// Of every three frames of the first pass, one is seen twice, one torn and one not at all.
std::vector<Canvas> with_bad_first_pass(std::vector<Canvas> screens) {
    std::vector<Canvas> seen;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        // The first half of the screens stands for the first pass. The second half goes through
        // untouched and must supply what the first one lost.
        if (i >= screens.size() / 2) {
            seen.push_back(screens[i]);
        } else if (i % 3 == 0) {
            seen.insert(seen.end(), 2, screens[i]);
        } else if (i % 3 == 1) {
            // A torn screen has its own upper ten pixel rows and the lower ten of the screen
            // before it. The view points into `screens`, not `seen`, so it stays valid while
            // `seen` grows. Screens with a remainder of 2 match no branch and are dropped.
            const auto lower_half = screens[i - 1].pixels().last(512 * 10);
            std::ranges::copy_backward(lower_half, seen.emplace_back(screens[i]).pixels().end());
        }
    }
    return seen;
}

/// Lua that fills `book` with the auctions of a `sample_book`, in no particular order.
std::string adding(const DecodedBook& sample) {
    std::vector<std::string> lines;
    for (const BookEntry& entry : sample.entries) {
        // From the variant in a key to the species and suffix that Lua is given. Suffix -605
        // becomes 2 * 605 - 1 = 1209, and species 39 becomes 65536 + 39. Another variant in the
        // sample would make `at` throw.
        const std::map<std::uint64_t, std::string_view> species_and_suffix = {
            {0, "nil, nil"}, {1209, "nil, -605"}, {65536 + 39, "39, nil"}};
        // One line for each auction. The total exceeds unit price times stack by less than one
        // stack, so a stack of 5 at 30 costs 150 to 154 and still divides down to 30. Only the
        // first auction has a bid, which gives the entry its one bid row.
        for (std::uint32_t i = 0; i < entry.count; ++i) {
            lines.push_back(
                fmt::format("book:add({}, {}, {}, {}, {}{})\n", item_key::item_of(entry.key),
                            entry.stack, entry.unit_price * entry.stack + i % entry.stack,
                            entry.band - 1, species_and_suffix.at(item_key::variant_of(entry.key)),
                            i == 0 ? fmt::format(", {}, nil, 5", entry.unit_price / 2) : ""));
        }
    }
    // The generator has its default seed, so a failure comes back with the same order.
    std::ranges::shuffle(lines, std::minstd_rand());
    return fmt::format("{}", fmt::join(lines, ""));
}

TEST(Addon, StatusFramesArriveFieldForField) {
    const auto screens = screens_of(R"(
        show({})
        show({ addonBuild = 513, tick = 200, faction = 2, ruleset = 3, tables = 21, flags = 0x2A5,
            serverTime = AT + 1, mainAt = AT + 2, appAt = AT + 3, lastScanAt = AT + 4,
            lastBookAt = AT + 5, phase = 4, lastResult = 9, progress = 70000, total = 80000,
            lastItems = 9000, backoff = 900, transfer = 65000, sent = 1200, chunks = 700,
            passes = 0x22, stale = 15 })
        show({ faction = 5, flags = 0x1234, progress = -1, backoff = 12.7, total = 2 ^ 40,
            stale = "x", sent = 0 / 0, reserved = 1 })
    )");
    // The third state is what remains of unfit values: 0x1234 is held to 0x3FF, where a mask would
    // leave 0x234; 2^40 becomes UINT32_MAX and 12.7 becomes 12. The negative number, the string
    // and the NaN leave their fields at the default.
    const AddonState states[] = {
        {},
        {513, 200, 2,     3,     21,   0x2A5, kAt + 1, kAt + 2, kAt + 3, kAt + 4, kAt + 5,
         4,   9,   70000, 80000, 9000, 900,   65000,   1200,    700,     0x22,    15},
        {.faction = 2, .flags = 0x3FF, .total = UINT32_MAX, .backoff = 12},
    };
    DecoderState state;
    for (std::uint8_t seq = 0; const AddonState& addon : states) {
        EXPECT_EQ(decoder::decode_hdr_frame(state, screens.at(seq).hdr().view()),
                  DecodeOutcome(NewFrame{{.seq = seq, .addon = addon}, 0, seq == 0}));
        ++seq;
    }
}

TEST(Addon, AScanArrivesMergedAndInKeyOrder) {
    const Bytes bytes = receive(screens_of(R"(
        send(Strip.scanBytes(AT, 1, true, Strip.scanItems({
            { id = 2 ^ 31 - 1, price = 2 ^ 50, qty = 2 ^ 40, species = LAST_SPECIES },
            { id = 8, price = 90, qty = 2 }, { id = 8, price = 70, qty = 3 },
            { id = 7, price = 1, qty = 1, suffix = -3 }, { id = 7, price = 2, qty = 1, suffix = 3 },
        })))
    )"));
    // The two rows of item 8 merge into the lower price, 70, and the summed quantity, 5. Suffixes
    // -3 and 3 become variants 5 and 6. Order goes by item before variant: 7 + (5 << 31) precedes
    // 8, though it is the larger number.
    const std::vector<ScanItem> items = {{7 + (5ULL << 31), 1, 1},
                                         {7 + (6ULL << 31), 2, 1},
                                         {8, 70, 5},
                                         {kLargestKey, kLargestPrice, kLargestAmount}};
    EXPECT_EQ(decode_scan(bytes), (DecodedScan{kAt, 1, true, items}));
}

TEST(Addon, ACatalogueArrivesWithItsNamesCutWhole) {
    const Bytes bytes = receive(screens_of(R"(
        send(Strip.catalogueBytes(AT, 2, "1.15.7", Strip.catalogueEntries({
            { id = 2 ^ 31 - 1, v = 4194303, name = ("a"):rep(253) .. "剑剑", icon = 2 ^ 32 - 1 },
            { id = 2589, v = 0, name = "Étoffe de lin", quality = 8, icon = 132889, flags = 5 },
        })))
    )"));
    // The long name has 253 + 2 * 3 = 259 bytes. A cut at 255 would split the first of its last
    // two characters, so both go.
    const std::vector<CatalogueEntry> entries = {{2589, "Étoffe de lin", 132889, 8, 5},
                                                 {kLargestKey, std::string(253, 'a'), UINT32_MAX}};
    EXPECT_EQ(catalogue::decode_catalogue(bytes), (DecodedCatalogue{kAt, 2, "1.15.7", entries}));
}

TEST(Addon, ABookIsTheSameInEveryFormThoughTheFirstPassIsBad) {
    DecodedBook book = sample_book(2500, kAt);
    const std::string fill = adding(book) + R"(
        book:add(2 ^ 31 - 1, 1, 2 ^ 50, 3, LAST_SPECIES, nil, 2 ^ 48 - 1, 0, nil)
        book:add(2 ^ 31 - 1, 1, 2 ^ 50, 3, LAST_SPECIES, nil, nil, nil, 7)
    )";
    book.auctions += 2;
    book.entries.push_back({kLargestKey, kLargestPrice, 1, 2, 4});
    // The two added auctions share one entry but differ in what is known of their bids, so each
    // has a row. The row without a bid sorts first, though Lua adds it second.
    book.bid_rows->push_back({kLargestKey, kLargestPrice, 1, 4, 1, {}, {}, 7});
    book.bid_rows->push_back({kLargestKey, kLargestPrice, 1, 4, 1, kLargestPrice, 0, {}});

    const auto expect_arrives = [&](TransferKind kind, bool keep_bids, std::string_view sending) {
        const auto script = fmt::format("book = Strip.newBook({}) {} {}", keep_bids, fill, sending);
        const Bytes bytes = receive(with_bad_first_pass(screens_of(script)));
        EXPECT_EQ(TransferKind{bytes.at(0)}, kind);
        EXPECT_EQ(book::decode_book(bytes), book) << sending;
    };
    expect_arrives(TransferKind::StreamedBook, true, "stream(book)");
    expect_arrives(TransferKind::BookWithBids, true, "send(book:bytes(AT, 2, true))");
    // The lambda holds `book` by reference, so this changes what the last call expects. It must
    // follow the two forms that carry bids.
    book.bid_rows.reset();
    expect_arrives(TransferKind::Book, false, "send(book:bytes(AT, 2, true))");
}

}  // namespace
}  // namespace qvn::strip
