#include "strip/book.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

#include "strip/record_fields.h"

namespace qvn::strip::book {
namespace {

using wire::Reader;

constexpr std::uint32_t kMaxBidRows = 200'000;
constexpr std::uint8_t kBands = 5;

constexpr std::size_t kLeastEntryBytes = 3;
constexpr std::size_t kLeastInlineRowBytes = 4;
constexpr std::size_t kLeastSidecarRowBytes = 8;

/// What an entry is known by, and what a bid row names its entry by.
auto identity(const auto& entry) {
    return std::tie(entry.key, entry.unit_price, entry.stack, entry.band);
}

auto bid_order(const BidRow& row) {
    return std::tuple_cat(identity(row), std::tie(row.min_bid, row.bid_amount, row.min_increment));
}

/// A bid value is sent as one more than it is, so that 0 can mean unknown.
std::optional<std::uint64_t> read_bid_value(Reader& in) {
    const std::uint64_t sent = in.varint(0, wire::kMaxPrice + 1);
    if (sent == 0) return std::nullopt;
    return sent - 1;
}

/// Reads the count and the bid values of a row of `entry`. One that `follows` has to come after
/// the last of `rows`.
void append_bid_row(Reader& in, const BookEntry& entry, bool follows, std::vector<BidRow>& rows) {
    const BidRow row{
        .key = entry.key,
        .unit_price = entry.unit_price,
        .stack = entry.stack,
        .band = entry.band,
        .count = in.varint<std::uint32_t>(1, wire::kMaxQuantity),
        .min_bid = read_bid_value(in),
        .bid_amount = read_bid_value(in),
        .min_increment = read_bid_value(in),
    };
    in.require(row.min_bid || row.bid_amount || row.min_increment);
    in.require(!follows || bid_order(rows.back()) < bid_order(row));
    rows.push_back(row);
}

std::size_t read_row_count(Reader& in, std::size_t least_row_bytes) {
    const std::uint32_t count = in.u32();
    in.require(count <= kMaxBidRows);
    return wire::plausible_count(in, count, least_row_bytes);
}

/// Reads the groups of entries that make up a plain or a streamed book. The streamed form adds that
/// entries are strictly ordered, and that each may be followed by its bid rows.
class GroupReader {
public:
    GroupReader(ByteView bytes, TransferKind kind) : in_(bytes) {
        const auto [at, faction, complete] = wire::read_header(in_, kind);
        book_ = {.at = at, .faction = faction, .complete = complete, .auctions = in_.u32()};
        const std::uint32_t entries = in_.u32();
        if (kind == TransferKind::StreamedBook) {
            in_.require(entries > 0);
            rows_left_ = read_row_count(in_, kLeastInlineRowBytes);
            book_.bid_rows.emplace().reserve(rows_left_);
        }
        entries_left_ = wire::plausible_count(in_, entries, kLeastEntryBytes);
        book_.entries.reserve(entries_left_);
    }

    std::optional<DecodedBook> read() && {
        for (std::uint64_t key = 0; in_.remaining() > 0;) {
            key = wire::read_key(in_, key);
            read_group(key);
        }
        const bool as_declared =
            entries_left_ == 0 && rows_left_ == 0 && auctions_ == book_.auctions;
        if (!in_.require(as_declared)) return std::nullopt;
        return std::move(book_);
    }

private:
    bool streamed() const { return book_.bid_rows.has_value(); }

    void read_group(std::uint64_t key) {
        const std::size_t size = in_.varint(1, entries_left_);
        entries_left_ -= size;
        BookEntry previous{.key = key};
        for (std::size_t i = 0; i < size && in_.ok(); ++i) {
            previous = book_.entries.emplace_back(read_entry(previous));
            auctions_ += previous.count;
        }
    }

    /// The last number holds count and band and, in a stream, whether bid rows follow.
    BookEntry read_entry(const BookEntry& previous) {
        BookEntry entry{
            .key = previous.key,
            .unit_price =
                previous.unit_price + in_.varint(0, wire::kMaxPrice - previous.unit_price),
            .stack = in_.varint<std::uint32_t>(1, wire::kMaxQuantity),
        };
        const std::uint64_t word = in_.varint();
        const std::uint64_t count_and_band = streamed() ? word / 2 : word;
        const std::uint64_t count = count_and_band / kBands;
        in_.require(count >= 1 && count <= std::numeric_limits<std::uint32_t>::max());
        entry.count = static_cast<std::uint32_t>(count);
        entry.band = count_and_band % kBands;

        if (streamed()) {
            in_.require(identity(previous) < identity(entry));
            if (word % 2 == 1) read_inline_rows(entry);
        }
        return entry;
    }

    void read_inline_rows(const BookEntry& entry) {
        const std::size_t size = in_.varint(1, rows_left_);
        rows_left_ -= size;
        std::uint64_t auctions = 0;
        for (std::size_t i = 0; i < size && in_.ok(); ++i) {
            append_bid_row(in_, entry, /*follows=*/i > 0, *book_.bid_rows);
            auctions += book_.bid_rows->back().count;
        }
        in_.require(auctions <= entry.count);
    }

    Reader in_;
    DecodedBook book_;
    std::size_t entries_left_ = 0;
    std::size_t rows_left_ = 0;
    std::uint64_t auctions_ = 0;
};

std::vector<BidRow> read_sidecar(Reader& in) {
    const std::size_t count = read_row_count(in, kLeastSidecarRowBytes);
    std::vector<BidRow> rows;
    rows.reserve(count);
    while (rows.size() < count && in.ok()) {
        const BookEntry entry{
            .key = in.varint(),
            .unit_price = in.varint(0, wire::kMaxPrice),
            .stack = in.varint<std::uint32_t>(1, wire::kMaxQuantity),
            .band = in.varint<std::uint8_t>(0, kBands - 1),
        };
        append_bid_row(in, entry, /*follows=*/!rows.empty(), rows);
    }
    return rows;
}

/// Entries arrive ordered by item first, where bid rows go by the key as a number. Moving each
/// key's run as one is much faster than sorting them singly.
template <class T>
std::vector<T> by_numeric_key(const std::vector<T>& list) {
    std::vector<std::pair<std::uint64_t, std::span<const T>>> runs;
    for (auto first = list.begin(); first != list.end();) {
        const auto last =
            std::find_if(first, list.end(), [&](auto& it) { return it.key != first->key; });
        runs.emplace_back(first->key, std::span(first, last));
        first = last;
    }
    std::ranges::sort(runs, {}, [](const auto& run) { return run.first; });

    std::vector<T> sorted;
    sorted.reserve(list.size());
    for (const auto& [key, run] : runs) sorted.insert(sorted.end(), run.begin(), run.end());
    return sorted;
}

/// A plain book need not order the entries of one key and price, though the addon does.
std::vector<BookEntry> in_bid_order(const std::vector<BookEntry>& entries) {
    const auto shape = [](const BookEntry& it) {
        return std::uint64_t{it.stack} * kBands + it.band;
    };
    auto sorted = by_numeric_key(entries);
    for (auto first = sorted.begin(); first != sorted.end();) {
        const auto last = std::find_if(first, sorted.end(), [&](const BookEntry& it) {
            return it.key != first->key || it.unit_price != first->unit_price;
        });
        std::ranges::sort(first, last, {}, shape);
        first = last;
    }
    return sorted;
}

/// Whether the entries have enough auctions for the rows; both are in bid order. A plain book may
/// list one entry several times, and a row then draws on the smallest that is large enough.
bool entries_cover(const std::vector<BookEntry>& entries, const std::vector<BidRow>& rows) {
    auto entry = entries.begin();
    std::multiset<std::uint32_t> unclaimed;
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        if (row == rows.begin() || identity(row[-1]) != identity(*row)) unclaimed.clear();
        for (; entry != entries.end() && identity(*entry) <= identity(*row); ++entry) {
            if (identity(*entry) == identity(*row)) unclaimed.insert(entry->count);
        }
        const auto enough = unclaimed.lower_bound(row->count);
        if (enough == unclaimed.end()) return false;
        auto rest = unclaimed.extract(enough);
        rest.value() -= row->count;
        unclaimed.insert(std::move(rest));
    }
    return true;
}

std::optional<DecodedBook> decode_with_sidecar(ByteView bytes) {
    Reader in(bytes);
    in.take(sizeof(TransferKind));
    auto book = GroupReader(in.take(in.u32()), TransferKind::Book).read();
    if (!book) return std::nullopt;
    book->bid_rows = read_sidecar(in);
    if (!in.finished() || !entries_cover(in_bid_order(book->entries), *book->bid_rows)) {
        return std::nullopt;
    }
    return book;
}

std::optional<DecodedBook> decode_streamed(ByteView bytes) {
    auto book = GroupReader(bytes, TransferKind::StreamedBook).read();
    if (book) book->bid_rows = by_numeric_key(*book->bid_rows);
    return book;
}

}  // namespace

std::optional<DecodedBook> decode_book(ByteView bytes) {
    switch (TransferKind{Reader(bytes).u8()}) {
    case TransferKind::Book: return GroupReader(bytes, TransferKind::Book).read();
    case TransferKind::BookWithBids: return decode_with_sidecar(bytes);
    case TransferKind::StreamedBook: return decode_streamed(bytes);
    default: return std::nullopt;
    }
}

}  // namespace qvn::strip::book
