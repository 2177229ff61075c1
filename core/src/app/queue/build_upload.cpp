/*
 * Turns raw rows into a book to upload by dropping the invalid ones, sorting, merging and
 * counting, in that order. Merging compares a row only with the last one kept, so it needs sorted
 * rows, and the row limit applies to what is left after it.
 */
#include "app/queue/build_upload.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "strip/item_key.h"

namespace qvn::app::queue {
namespace {

using strip::BookEntry;

bool is_valid(const BookEntry& row) {
    constexpr std::uint64_t kPriceLimit = std::uint64_t{1} << 53;
    constexpr std::uint32_t kLargestStack = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint8_t kLastBand = 4;
    return strip::item_key::is_valid(row.key) && row.unit_price < kPriceLimit && row.stack > 0 &&
           row.stack <= kLargestStack && row.band <= kLastBand && row.count > 0;
}

/// What rows are sorted by, and what makes two of them one.
constexpr auto identity = [](const BookEntry& row) {
    return std::tie(row.key, row.unit_price, row.stack, row.band);
};

void merge_neighbours(std::vector<BookEntry>& rows) {
    std::size_t kept = 0;
    for (const BookEntry& row : rows) {
        if (kept == 0 || identity(rows[kept - 1]) != identity(row)) {
            // `kept` never passes the row being read, so writing in place loses no row.
            rows[kept++] = row;
            continue;
        }
        std::uint32_t& count = rows[kept - 1].count;
        // Stops at the 32-bit maximum instead of wrapping: at 4294967290, a row of 10 adds only 5.
        count += std::min(row.count, std::numeric_limits<std::uint32_t>::max() - count);
    }
    rows.resize(kept);
}

}  // namespace

std::optional<api::BookUpload> build_upload(std::string market, std::int64_t at, bool complete,
                                            std::vector<BookEntry> rows) {
    std::erase_if(rows, [](const BookEntry& row) { return !is_valid(row); });
    std::ranges::sort(rows, {}, identity);
    merge_neighbours(rows);
    if (rows.empty() || rows.size() > kMostRows) return std::nullopt;

    api::BookUpload upload{
        .market = std::move(market), .at = at, .complete = complete, .entries = std::move(rows)};
    // `rows` has been moved from, so the sum runs over the entries.
    for (const BookEntry& row : upload.entries) upload.auctions += row.count;
    return upload;
}

}  // namespace qvn::app::queue
