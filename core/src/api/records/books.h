#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/parsed.h"
#include "strip/records.h"

/// Order books, as they are uploaded and as the queue stores them. Times are Unix milliseconds.
namespace qvn::api {

/// A `BookUpload` as it is both stored and sent. It is compressed once, and takes a tenth of the
/// memory.
struct PackedBook {
    std::string market;
    std::int64_t at = 0;
    std::string gzip;  ///< Of the book's JSON.
};

struct BookUpload {
    std::string market;
    std::int64_t at = 0;
    bool complete = false;  ///< The addon read the whole auction house.
    std::uint64_t auctions = 0;
    std::vector<strip::BookEntry> entries;
    std::optional<std::vector<strip::BidRow>> bid_entries;  ///< None is not the same as empty.

    std::string serialize() const;

    /// Takes a while for a large book.
    PackedBook pack() const;

    bool operator==(const BookUpload&) const = default;
};

struct UploadAnswer {
    std::int64_t at = 0;
    bool credited = false;
    std::optional<std::string> reason;  ///< Why it was not credited.

    bool operator==(const UploadAnswer&) const = default;
};

/// What the queue's index says about a stored book.
struct BookMeta {
    std::int64_t at = 0;
    bool pending = false;

    bool operator==(const BookMeta&) const = default;
};

/// By market id.
using BookIndex = std::map<std::string, BookMeta>;

std::string serialize_index(const BookIndex& index);

Parsed<BookUpload> parse_book(std::string_view text);
Parsed<BookIndex> parse_index(std::string_view text);

namespace client {

Parsed<UploadAnswer> parse_upload_answer(std::string_view body);

}  // namespace client
}  // namespace qvn::api
