/*
 * Builds the bytes that the tests hand to the decoders: scans, catalogues and books as transfers,
 * transfers cut into bulk frames, and the main frame. Writer appends numbers and raw bytes, and
 * the encoders chain its calls, so the order of the calls is the layout. A book travels either
 * through encode and chunk_frames, or through encode_streamed and stream_frames, where each frame
 * carries one message of its own.
 */
#include "strip/painter/encoder.h"

#include <algorithm>
#include <tuple>

#include "strip/item_key.h"

namespace qvn::strip::painter {
namespace {

// A stream frame puts 7 bytes before its message and the message 3 before the fragment, so 1506 +
// 10 = 1516 bytes fill one chunk. Anything longer would need a second chunk, which stream_frame
// does not return.
constexpr std::size_t kFragmentBytes = 1506;

// The faction shares its byte with the complete flag and so has to stay below 4: faction 2 with
// the flag gives 6.
Writer header(int kind, std::uint32_t at, int faction, bool complete) {
    return Writer().u8(kind).u32(at).u8(faction + (complete ? 4 : 0));
}

// The item is sent as the difference from the previous one, so entries have to be sorted by item.
// A smaller item would wrap round to a huge number.
void write_key(Writer& out, std::uint64_t key, std::uint64_t& previous) {
    out.varints({item_key::item_of(key) - item_key::item_of(previous), item_key::variant_of(key)});
    previous = key;
}

void write_bids(Writer& out, const BidRow& row) {
    out.varints({row.count});
    for (const auto& value : {row.min_bid, row.bid_amount, row.min_increment}) {
        // 0 stands for a missing value, so present ones move up by one: 5 is sent as 6, and 0 as
        // 1.
        out.varints({value ? *value + 1 : 0});
    }
}

/// Leaves the last number of each entry, and whatever follows it, to `finish_entry`.
void write_groups(Writer& out, const std::vector<BookEntry>& entries, auto finish_entry) {
    std::uint64_t key = 0;
    for (auto entry = entries.begin(); entry != entries.end();) {
        write_key(out, entry->key, key);
        const auto end = std::find_if(entry, entries.end(), [&](auto& e) { return e.key != key; });
        out.varints({static_cast<std::uint64_t>(end - entry)});
        // Prices are differences as well and start from 0 in each group: 100 and 137 are sent as
        // 100 and 37.
        for (std::uint64_t price = 0; entry != end; price = entry++->unit_price) {
            out.varints({entry->unit_price - price, entry->stack});
            // One number holds both, which works while the band is below 5: a count of 2 in band 3
            // gives 13.
            finish_entry(*entry, std::uint64_t{entry->count} * 5 + entry->band);
        }
    }
}

constexpr auto kEntryOf = [](const auto& entry) {
    return std::tuple(entry.key, entry.unit_price, entry.stack, entry.band);
};

// The pieces are views, so the bytes have to outlive them. Empty input gives no pieces.
std::vector<ByteView> cut(ByteView bytes, std::size_t size) {
    std::vector<ByteView> pieces;
    for (std::size_t first = 0; first < bytes.size(); first += size) {
        pieces.push_back(bytes.subspan(first, std::min(size, bytes.size() - first)));
    }
    return pieces;
}

template <class Frame>
Frame as_frame(const Writer& out) {
    Frame frame{};
    std::ranges::copy(out.bytes(), frame.begin());
    return frame;
}

}  // namespace

Writer& Writer::fixed(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> 8 * i));
    return *this;
}

Writer& Writer::varints(std::initializer_list<std::uint64_t> values) {
    for (std::uint64_t value : values) {
        // The lowest seven bits go first, and the top bit is set while more follow: 300 becomes
        // 0xAC, 0x02.
        for (; value >= 0x80; value >>= 7) u8(value | 0x80);
        u8(value);
    }
    return *this;
}

Writer& Writer::append(ByteView bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Writer& Writer::text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

Bytes encode(const DecodedScan& scan) {
    Writer out = header(2, scan.at, scan.faction, scan.complete).u32(scan.items.size());
    for (std::uint64_t key = 0; const ScanItem& item : scan.items) {
        write_key(out, item.key, key);
        out.varints({item.price, item.quantity});
    }
    return out;
}

Bytes encode(const DecodedCatalogue& catalogue) {
    Writer out = header(4, catalogue.at, catalogue.faction, false);
    out.u8(catalogue.build.size()).text(catalogue.build).u32(catalogue.entries.size());
    for (std::uint64_t key = 0; const CatalogueEntry& entry : catalogue.entries) {
        write_key(out, entry.key, key);
        out.varints({entry.quality, entry.icon, entry.flags, entry.name.size()}).text(entry.name);
    }
    return out;
}

Bytes encode(const DecodedBook& book) {
    Writer plain = header(3, book.at, book.faction, book.complete);
    plain.u32(book.auctions).u32(book.entries.size());
    write_groups(plain, book.entries, [&](auto&, std::uint64_t word) { plain.varints({word}); });
    // An empty list of bid rows still gets the wrapper below, with a count of 0.
    if (!book.bid_rows) return plain;

    Writer out;
    out.u8(5).u32(plain.bytes().size()).append(plain.bytes()).u32(book.bid_rows->size());
    for (const BidRow& row : *book.bid_rows) {
        write_bids(out.varints({row.key, row.unit_price, row.stack, row.band}), row);
    }
    return out;
}

Bytes encode_streamed(const DecodedBook& book) {
    Writer out = header(7, book.at, book.faction, book.complete);
    out.u32(book.auctions).u32(book.entries.size()).u32(book.bid_rows->size());
    write_groups(out, book.entries, [&](const BookEntry& entry, std::uint64_t word) {
        // The lookup needs bid rows that are present and sorted by these four fields. Each row
        // should match one entry, since the header has already announced all of them.
        const auto rows = std::ranges::equal_range(*book.bid_rows, kEntryOf(entry), {}, kEntryOf);
        // The lowest bit tells whether bid rows follow: the word 13 becomes 27 with rows and 26
        // without.
        out.varints({2 * word + !rows.empty()});
        if (!rows.empty()) out.varints({rows.size()});
        for (const BidRow& row : rows) write_bids(out, row);
    });
    return out;
}

DecodedBook sample_book(int entries, std::uint32_t at) {
    constexpr std::array<std::uint64_t, 3> kVariants = {0, 1209, item_key::kPetVariantBase + 39};
    DecodedBook book{.at = at, .faction = 2, .complete = true, .bid_rows = std::vector<BidRow>()};
    for (int i = 0; i < entries; ++i) {
        // Four entries share a key and three variants share an item. Entry 5 is in group 1: item
        // 2589 in the variant 1209, at a price of 100 + 37 * 5 = 285.
        const int group = i / 4;
        const BookEntry& entry = book.entries.emplace_back(BookEntry{
            .key = item_key::from_parts(2589 + group / 3, kVariants[group % 3]),
            .unit_price = 100 + std::uint64_t{37} * i,
            .stack = 1U + i % 20,
            .count = 1U + i % 3,
            .band = static_cast<std::uint8_t>(i % 5),
        });
        book.auctions += entry.count;
        book.bid_rows->push_back({entry.key, entry.unit_price, entry.stack, entry.band, 1,
                                  entry.unit_price / 2, std::nullopt, 5});
    }
    std::ranges::sort(*book.bid_rows, {}, kEntryOf);
    return book;
}

std::vector<BulkFrame> chunk_frames(std::uint16_t id, ByteView transfer) {
    const auto chunks = cut(transfer, kChunkBytes);
    BulkFrame frame{
        .transfer = id,
        .count = static_cast<std::uint16_t>(chunks.size()),
        .length = static_cast<std::uint32_t>(transfer.size()),
        .sum = wire::adler32(transfer),
    };
    std::vector<BulkFrame> frames;
    for (const ByteView chunk : chunks) {
        // The frame outside the loop is a template with the totals of the whole transfer; only its
        // index moves on. Its data is never written, so a short last chunk is followed by zeros.
        std::ranges::copy(chunk, frames.emplace_back(frame).data.begin());
        ++frame.index;
    }
    return frames;
}

BulkFrame stream_frame(std::uint16_t id, std::uint32_t at, ByteView message) {
    return chunk_frames(id, Writer().u8(6).u16(id).u32(at).append(message).bytes()).front();
}

std::vector<BulkFrame> stream_frames(std::uint16_t id, std::uint32_t at, ByteView book) {
    std::vector<BulkFrame> frames;
    const auto send = [&](Writer& out) { frames.push_back(stream_frame(id, at, out.bytes())); };
    for (const ByteView fragment : cut(book, kFragmentBytes)) {
        // The message is built before it is pushed, so the size numbers the fragments from 0, and
        // after the loop it is their count. A book of 4000 bytes gives fragments 0 to 2 and a
        // closing message with the count 3.
        send(Writer().u8(0).u16(frames.size()).append(fragment));
    }
    send(Writer().u8(1).u16(frames.size()).u32(book.size()).u32(wire::adler32(book)).u8(7));
    return frames;
}

MainFrameBytes frame_bytes(const StripPayload& payload) {
    const AddonState& a = payload.addon;
    Writer out;
    // The 52 counts the bytes from the addon build to the reserved field. With 6 bytes before them
    // and a checksum of 2 after them the frame has 60 bytes, three for each of the 20 data cells.
    // A new field would change all of these numbers.
    out.u8(0x46).u8(1).u8(payload.seq).u8(payload.hdr_flags).u16(52);
    out.u16(a.addon_build).u8(a.tick).u8(a.faction).u8(a.ruleset).u8(a.tables).u16(a.flags);
    out.u32(a.server_time).u32(a.main_at).u32(a.app_at).u32(a.last_scan_at).u32(a.last_book_at);
    out.u8(a.phase).u8(a.last_result).u32(a.progress).u32(a.total).u16(a.last_items).u16(a.backoff);
    out.u16(a.transfer).u16(a.sent).u16(a.chunks).u8(a.passes).u8(a.stale).u16(a.reserved);
    return as_frame<MainFrameBytes>(out.u16(wire::crc16(out.bytes())));
}

BulkFrameBytes frame_bytes(const BulkFrame& frame) {
    Writer out;
    out.u8(0xB5).u8(1).u16(frame.transfer).u16(frame.index).u16(frame.count);
    out.u32(frame.length).u32(frame.sum).append(frame.data);
    // The checksum covers the header and the data, and is worked out before its own four bytes are
    // appended.
    return as_frame<BulkFrameBytes>(out.u32(wire::adler32(out.bytes())));
}

}  // namespace qvn::strip::painter
