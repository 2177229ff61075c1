#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What transfers carry. In all of them `at` is in Unix seconds, `faction` is 1 for the Alliance
/// and 2 for the Horde, prices are copper below 2^48, and keys are valid (strip/item_key.h).
namespace qvn::strip {

/// The first byte of a transfer.
enum class TransferKind : std::uint8_t {
    Scan = 2,
    Book = 3,
    Catalogue = 4,
    BookWithBids = 5,
    StreamFrame = 6,
    StreamedBook = 7,
};

struct ScanItem {
    std::uint64_t key = 0;
    std::uint64_t price = 0;  ///< The lowest; at least 1.
    std::uint32_t quantity = 0;

    bool operator==(const ScanItem&) const = default;
};

/// A browse scan: one price for each item.
struct DecodedScan {
    std::uint32_t at = 0;
    std::uint8_t faction = 0;
    bool complete = false;
    std::vector<ScanItem> items;  ///< In key order; never empty.

    bool operator==(const DecodedScan&) const = default;
};

/// The auctions that share an item, a price, a stack size and a time-left band.
struct BookEntry {
    std::uint64_t key = 0;
    std::uint64_t unit_price = 0;  ///< 0 for auctions without a buyout.
    std::uint32_t stack = 0;
    std::uint32_t count = 0;
    std::uint8_t band = 0;  ///< 0 unknown, else the game's band plus one: 1 to 4.

    bool operator==(const BookEntry&) const = default;
};

/// The auctions of one entry that also share their bid values, of which at least one is known.
struct BidRow {
    std::uint64_t key = 0;
    std::uint64_t unit_price = 0;
    std::uint32_t stack = 0;
    std::uint8_t band = 0;
    std::uint32_t count = 0;
    std::optional<std::uint64_t> min_bid;
    std::optional<std::uint64_t> bid_amount;
    std::optional<std::uint64_t> min_increment;

    bool operator==(const BidRow&) const = default;
};

/// An order book: every auction that the addon read.
struct DecodedBook {
    std::uint32_t at = 0;
    std::uint8_t faction = 0;
    bool complete = false;
    std::uint32_t auctions = 0;      ///< The sum of the entries' counts.
    std::vector<BookEntry> entries;  ///< In key order, then by price.

    /// Ascending by every field but the count, with keys compared as numbers and unknown values
    /// first. Absent when the transfer's kind has no room for bids.
    std::optional<std::vector<BidRow>> bid_rows;

    bool operator==(const DecodedBook&) const = default;
};

struct CatalogueEntry {
    std::uint64_t key = 0;
    std::string name;  ///< 1 to 255 bytes of UTF-8.
    std::uint32_t icon = 0;
    std::uint8_t quality = 0;  ///< 0 to 8.
    std::uint8_t flags = 0;    ///< 1 commodity, 2 equipment, 4 battle pet.

    bool operator==(const CatalogueEntry&) const = default;
};

/// The names of items, as one game client knows them.
struct DecodedCatalogue {
    std::uint32_t at = 0;
    std::uint8_t faction = 0;
    std::string build;                    ///< The client's version: 1 to 32 digits and dots.
    std::vector<CatalogueEntry> entries;  ///< In key order; never empty.

    bool operator==(const DecodedCatalogue&) const = default;
};

}  // namespace qvn::strip
