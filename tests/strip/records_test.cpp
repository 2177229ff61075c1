/*
 * Feeds hand-written bytes to the decoders of scans, catalogues and books, and checks which
 * records they accept and what they read from them. Small builders write a valid header, and each
 * test supplies the body as a list of varints, so that one number can be wrong at a time. Most
 * tests are tables of named cases that must all be refused, next to a few neighbours that must be
 * accepted. Books come in three forms, plain, with a sidecar and streamed, which differ in how
 * strictly they are ordered and where their bid rows stand.
 */
#include <map>

#include "strip/book.h"
#include "strip/catalogue.h"
#include "strip/painter/encoder.h"
#include "strip/scan.h"
#include "support/support.h"

namespace qvn::strip {
namespace {

using namespace painter;
using book::decode_book;
using catalogue::decode_catalogue;
using Numbers = std::initializer_list<std::uint64_t>;
using Cases = std::map<std::string, Bytes>;

// The first values out of range: 2^31 for items, quantities and stacks, 2^32 for icons, and 2^48
// for prices.
constexpr std::uint64_t k2to31 = 1ULL << 31, k2to32 = 1ULL << 32, k2to48 = 1ULL << 48;

// Each item is four numbers: the step from the previous item, the variant, the price and the
// quantity.
Bytes scan(std::uint32_t items, Numbers body) {
    return Writer().u8(2).u32(1).u8(1).u32(items).varints(body);
}

/// Names are among the numbers: a letter is a varint of one byte.
Bytes names(std::uint32_t entries, Numbers body, std::string_view build = "1.15") {
    return Writer().u8(4).u32(1).u8(1).u8(build.size()).text(build).u32(entries).varints(body);
}

// The body is in groups, one for each key: item step, variant and number of entries, then for each
// entry the price step, the stack, and 5 * count + band. So 12 is two auctions in band 2.
// `auctions` must equal the sum of the counts.
Bytes plain(std::uint64_t auctions, std::uint32_t entries, Numbers body) {
    return Writer().u8(3).u32(1).u8(1).u32(auctions).u32(entries).varints(body);
}

// Here an entry's last number is doubled, plus 1 if bid rows follow it: 21 = 2 * (5 * 2 + 0) + 1
// is two auctions in band 0 with rows. The number of rows comes next, then four numbers for each.
Bytes streamed(std::uint32_t auctions, std::uint32_t entries, std::uint32_t rows, Numbers body) {
    return Writer().u8(7).u32(1).u8(1).u32(auctions).u32(entries).u32(rows).varints(body);
}

// A row repeats the whole key, price, stack and band of its entry, then gives its count and three
// optional values. These are stored plus one, so 0 is unknown and 1 is a known 0.
Bytes with_sidecar(const Bytes& book, std::uint32_t rows, Numbers body) {
    return Writer().u8(5).u32(book.size()).append(book).u32(rows).varints(body);
}

void expect_refused(auto decode, const Cases& cases) {
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(decode(bytes)) << name;
}

/// What holds for every record: no byte more, no byte less, and a known kind and faction.
void expect_only_whole(auto decode, const Bytes& good, std::size_t flags_offset = 5) {
    // Without this, a decoder that refuses everything would pass the checks below.
    ASSERT_TRUE(decode(good));
    EXPECT_FALSE(decode(Writer().append(good).u8(0).bytes()));
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(decode(std::span(good).first(size))) << size << " bytes";
    }
    // Offset 0 is the kind; the flags follow it and the four bytes of the time. As flags, 0 names
    // no faction, and 9 is a valid faction with an unknown bit.
    for (const std::size_t offset : {std::size_t{0}, flags_offset}) {
        for (const std::uint8_t value : Bytes{0, 8, 9, 255}) {
            Bytes bad = good;
            bad[offset] = value;
            EXPECT_FALSE(decode(bad)) << int{value} << " at " << offset;
        }
    }
}

TEST(Records, AreAcceptedOnlyWhole) {
    expect_only_whole(decode_scan, scan(2, {5, 0, 300, 1, 0, 1, 300, 1}));
    expect_only_whole(decode_catalogue, names(1, {5, 0, 1, 300, 0, 2, 'a', 'b'}));
    expect_only_whole(decode_book, plain(3, 2, {5, 0, 1, 300, 1, 5, 1, 0, 1, 300, 1, 10}));
    // The sidecar form puts a kind and a four-byte length before the book, so the book's flags
    // stand at 5 + 5 = 10.
    expect_only_whole(decode_book, encode(sample_book(9)), 10);
    expect_only_whole(decode_book, encode_streamed(sample_book(9)));
}

TEST(Records, NeedValidKeysInStrictOrder) {
    const auto accepted = [](std::uint64_t item, std::uint64_t v, std::uint64_t step,
                             std::uint64_t next_v) {
        return std::array{
            decode_scan(scan(2, {item, v, 1, 1, step, next_v, 1, 1})).has_value(),
            decode_book(plain(2, 2, {item, v, 1, 1, 1, 5, step, next_v, 1, 1, 1, 5})).has_value(),
            decode_catalogue(names(2, {item, v, 0, 0, 0, 1, 'a', step, next_v, 0, 0, 0, 1, 'b'}))
                .has_value(),
        };
    };
    using testing::Each;
    EXPECT_THAT(accepted(5, 1, 0, 2), Each(true));
    // The item reaches its maximum, 1 + 2^31 - 2. The variant may fall from 65537 to 65535 because
    // the item rose.
    EXPECT_THAT(accepted(1, 65537, k2to31 - 2, 65535), Each(true));
    EXPECT_THAT(accepted(0, 1, 5, 0), Each(false));
    EXPECT_THAT(accepted(5, 2, 0, 2), Each(false));
    EXPECT_THAT(accepted(5, 2, 0, 1), Each(false));
    // Variant 65536 would be species 0, and is refused although 65535 and 65537 pass.
    EXPECT_THAT(accepted(5, 0, 1, 65536), Each(false));
    EXPECT_THAT(accepted(5, 0, 1, 4194304), Each(false));
    EXPECT_THAT(accepted(1, 0, k2to31 - 1, 0), Each(false));
    EXPECT_THAT(accepted(5, 0, k2to31, 1), Each(false));
    // In 64 bits, 5 plus this step wraps to 4, a valid item that lies behind the first.
    EXPECT_THAT(accepted(5, 0, UINT64_MAX, 0), Each(false));
}

TEST(Scan, IsRefusedForAnyValueOutOfRange) {
    const Cases cases = {
        {"no items", scan(0, {})},
        {"forged count", scan(UINT32_MAX, {5, 0, 1, 1})},
        {"both factions", Writer().u8(2).u32(1).u8(3).u32(1).varints({5, 0, 1, 1})},
        {"no price", scan(1, {5, 0, 0, 1})},
        {"price too high", scan(1, {5, 0, k2to48, 1})},
        {"no quantity", scan(1, {5, 0, 1, 0})},
        {"quantity too high", scan(1, {5, 0, 1, k2to31})},
    };
    expect_refused(decode_scan, cases);
}

TEST(Catalogue, IsRefusedForAnyValueOutOfRange) {
    const Numbers entry = {5, 0, 0, 0, 0, 1, 'a'};
    // The name is appended as raw bytes, because a varint would turn 0xC3 into two bytes.
    const auto named = [](std::string_view name) -> Bytes {
        return Writer().append(names(1, {5, 0, 0, 0, 0, name.size()})).text(name);
    };
    EXPECT_TRUE(decode_catalogue(names(1, entry, std::string(32, '1'))));
    EXPECT_TRUE(decode_catalogue(named(std::string(255, 'a'))));

    Bytes complete = names(1, entry);
    complete[5] = 5;
    // The entry without a name has item 300, which takes two bytes. Its body is then as long as
    // that of an entry with a one-letter name, so size alone does not give it away.
    const Cases cases = {
        {"complete bit", complete},
        {"no entries", names(0, {})},
        {"forged count", names(UINT32_MAX, entry)},
        {"no build", names(1, entry, "")},
        {"long build", names(1, entry, std::string(33, '1'))},
        {"letter in the build", names(1, entry, "1.1a")},
        {"quality", names(1, {5, 0, 9, 0, 0, 1, 'a'})},
        {"icon", names(1, {5, 0, 0, k2to32, 0, 1, 'a'})},
        {"flags", names(1, {5, 0, 0, 0, 8, 1, 'a'})},
        {"no name", names(1, {300, 0, 0, 0, 0, 0})},
        {"long name", named(std::string(256, 'a'))},
        {"split character", named("Caf\xC3")},
    };
    expect_refused(decode_catalogue, cases);
}

TEST(Book, PlainEntriesMayRepeatOrBeNone) {
    const auto book = decode_book(plain(3, 2, {5, 0, 2, 30, 1, 7, 0, 1, 12}));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->entries, (std::vector<BookEntry>{{5, 30, 1, 1, 2}, {5, 30, 1, 2, 2}}));
    EXPECT_FALSE(book->bid_rows);

    // The largest count in the highest band: 5 * (2^32 - 1) + 4.
    EXPECT_TRUE(decode_book(plain(k2to32 - 1, 1, {5, 0, 1, 0, 1, 21474836479})));
    EXPECT_EQ(decode_book(with_sidecar(plain(0, 0, {}), 0, {})),
              (DecodedBook{.at = 1, .faction = 1, .bid_rows = std::vector<BidRow>()}));
}

TEST(Book, IsRefusedWhenItsEntriesDoNotAddUp) {
    // Some cases look right once they have wrapped: two counts of 2^31 add up to 0 in 32 bits, a
    // count of 2^32 + 1 is cut to 1, and a price of 9 plus UINT64_MAX becomes 8.
    const Cases cases = {
        {"forged count", plain(1, UINT32_MAX, {5, 0, 1, 1, 1, 5})},
        {"fewer entries", plain(1, 2, {5, 0, 1, 1, 1, 5})},
        {"more entries", plain(2, 1, {5, 0, 2, 1, 1, 5, 1, 1, 5})},
        {"other auctions", plain(2, 1, {5, 0, 1, 1, 1, 5})},
        {"auctions that wrap", plain(0, 2, {5, 0, 2, 1, 1, 5 * k2to31, 1, 1, 5 * k2to31})},
        {"empty group", plain(1, 1, {4, 0, 0, 1, 0, 1, 1, 1, 5})},
        {"price too high", plain(2, 2, {5, 0, 2, k2to48 - 1, 1, 5, 1, 1, 5})},
        {"price that wraps", plain(2, 2, {5, 0, 2, 9, 1, 5, UINT64_MAX, 1, 5})},
        {"no stack", plain(1, 1, {5, 0, 1, 1, 0, 5})},
        {"stack too high", plain(1, 1, {5, 0, 1, 1, k2to31, 5})},
        {"no count", plain(0, 1, {5, 0, 1, 1, 1, 4})},
        {"count too high", plain(1, 1, {5, 0, 1, 1, 1, 5 * (k2to32 + 1)})},
    };
    expect_refused(decode_book, cases);
}

TEST(Book, SidecarRowsDrawOnTheAuctionsOfTheirEntry) {
    const Bytes three = plain(3, 1, {5, 0, 1, 30, 1, 17});
    const auto book = decode_book(
        with_sidecar(three, 2, {5, 30, 1, 2, 1, 0, 1, 0, 5, 30, 1, 2, 2, k2to48, 0, 0}));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->bid_rows,
              (std::vector<BidRow>{{5, 30, 1, 2, 1, {}, 0, {}}, {5, 30, 1, 2, 2, k2to48 - 1}}));

    // A plain book may list stack 2 before stack 1, so the search for a row's entry cannot rely on
    // the order of stacks.
    const Bytes larger_stack_first = plain(2, 2, {5, 0, 2, 30, 2, 5, 0, 1, 5});
    EXPECT_TRUE(decode_book(with_sidecar(larger_stack_first, 1, {5, 30, 1, 0, 1, 1, 0, 0})));

    // Taking the row of 2 from the entry of 3 would leave 1 and 2, with no room for the row of 3.
    // The book is valid all the same, whereas a single row of 4 below fits neither entry.
    const Bytes three_and_two = plain(5, 2, {5, 0, 2, 30, 1, 17, 0, 1, 12});
    EXPECT_TRUE(decode_book(
        with_sidecar(three_and_two, 2, {5, 30, 1, 2, 2, 1, 0, 0, 5, 30, 1, 2, 3, 2, 0, 0})));

    // Rows of one entry must rise strictly by their optional values, with unknown first; a
    // different count does not make a row distinct. Two rows of 2 overdraw the three auctions.
    const Cases cases = {
        {"forged count", with_sidecar(three, 200'000, {5, 30, 1, 2, 1, 1, 0, 0})},
        {"streamed inside", with_sidecar(streamed(1, 1, 0, {5, 0, 1, 30, 1, 10}), 0, {})},
        {"other key", with_sidecar(three, 1, {6, 30, 1, 2, 1, 1, 0, 0})},
        {"other band", with_sidecar(three, 1, {5, 30, 1, 1, 1, 1, 0, 0})},
        {"second row astray",
         with_sidecar(three, 2, {5, 30, 1, 2, 1, 1, 0, 0, 5, 31, 1, 2, 1, 1, 0, 0})},
        {"no count", with_sidecar(three, 1, {5, 30, 1, 2, 0, 1, 0, 0})},
        {"nothing known", with_sidecar(three, 1, {5, 30, 1, 2, 1, 0, 0, 0})},
        {"bid too high", with_sidecar(three, 1, {5, 30, 1, 2, 1, k2to48 + 1, 0, 0})},
        {"overdrawn", with_sidecar(three, 2, {5, 30, 1, 2, 2, 1, 0, 0, 5, 30, 1, 2, 2, 2, 0, 0})},
        {"repeated", with_sidecar(three, 2, {5, 30, 1, 2, 1, 1, 0, 0, 5, 30, 1, 2, 2, 1, 0, 0})},
        {"unknown last",
         with_sidecar(three, 2, {5, 30, 1, 2, 1, 1, 1, 0, 5, 30, 1, 2, 1, 0, 1, 0})},
        {"across two entries", with_sidecar(three_and_two, 1, {5, 30, 1, 2, 4, 1, 0, 0})},
    };
    expect_refused(decode_book, cases);
}

TEST(Book, StreamedEntriesAndRowsAreStrictlyOrdered) {
    EXPECT_TRUE(decode_book(streamed(2, 1, 2, {5, 0, 1, 30, 1, 21, 2, 1, 0, 9, 0, 1, 1, 0, 0})));
    const Cases cases = {
        {"no entries", streamed(0, 0, 0, {})},
        {"repeated entry", streamed(2, 2, 0, {5, 0, 2, 30, 1, 10, 0, 1, 10})},
        {"falling stack", streamed(2, 2, 0, {5, 0, 2, 30, 2, 10, 0, 1, 12})},
        {"no rows after the flag", streamed(1, 1, 0, {5, 0, 1, 30, 1, 11, 0})},
        {"more rows", streamed(2, 1, 1, {5, 0, 1, 30, 1, 21, 2, 1, 1, 0, 0, 1, 2, 0, 0})},
        {"fewer rows", streamed(2, 1, 2, {5, 0, 1, 30, 1, 21, 1, 1, 1, 0, 0})},
        {"repeated row", streamed(2, 1, 2, {5, 0, 1, 30, 1, 21, 2, 1, 1, 0, 0, 1, 1, 0, 0})},
        {"overdrawn", streamed(2, 1, 2, {5, 0, 1, 30, 1, 21, 2, 1, 1, 0, 0, 2, 2, 0, 0})},
    };
    expect_refused(decode_book, cases);
}

TEST(Book, HasAtMostTwoHundredThousandBidRows) {
    for (const std::uint32_t rows : {200'000, 200'001}) {
        // The single entry has one auction for each row, and the bids differ, so nothing but the
        // number of rows can cause a refusal.
        DecodedBook book{1, 1, true, rows, {{5, 30, 1, rows, 2}}, std::vector<BidRow>()};
        for (std::uint64_t bid = 0; bid < rows; ++bid) {
            book.bid_rows->push_back({5, 30, 1, 2, 1, bid});
        }
        EXPECT_EQ(decode_book(encode(book)).has_value(), rows == 200'000);
        EXPECT_EQ(decode_book(encode_streamed(book)).has_value(), rows == 200'000);
    }
}

}  // namespace
}  // namespace qvn::strip
