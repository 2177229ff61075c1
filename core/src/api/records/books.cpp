#include "api/records/books.h"

#include "api/gzip.h"
#include "api/json/read.h"
#include "api/json/write.h"

namespace qvn::json {

using namespace api;
using strip::BidRow;
using strip::BookEntry;

// clang-format off
template <>
constexpr auto schema<BookEntry> = tuple(
    &BookEntry::key, &BookEntry::unit_price, &BookEntry::stack, &BookEntry::band,
    &BookEntry::count);

template <>
constexpr auto schema<BidRow> = tuple(
    &BidRow::key, &BidRow::unit_price, &BidRow::stack, &BidRow::band, &BidRow::count,
    &BidRow::min_bid, &BidRow::bid_amount, &BidRow::min_increment);

template <>
constexpr auto schema<BookUpload> = record(
    "BookUpload",
    required("market", &BookUpload::market),
    required("at", &BookUpload::at),
    required("complete", &BookUpload::complete),
    required("auctions", &BookUpload::auctions),
    required("entries", &BookUpload::entries),
    optional("bidEntries", &BookUpload::bid_entries));

template <>
constexpr auto schema<UploadAnswer> = record(
    "UploadAnswer",
    defaulted("at", &UploadAnswer::at),
    defaulted("credited", &UploadAnswer::credited),
    optional("reason", &UploadAnswer::reason));

template <>
constexpr auto schema<BookMeta> = record(
    "BookMeta",
    required("at", &BookMeta::at),
    required("pending", &BookMeta::pending));
// clang-format on

}  // namespace qvn::json

namespace qvn::api {

std::string BookUpload::serialize() const {
    return json::write(*this);
}

PackedBook BookUpload::pack() const {
    return {market, at, gzip::gzip(serialize())};
}

std::string serialize_index(const BookIndex& index) {
    return json::write(index);
}

Parsed<BookUpload> parse_book(std::string_view text) {
    return json::read<BookUpload>(text);
}

Parsed<BookIndex> parse_index(std::string_view text) {
    return json::read<BookIndex>(text);
}

Parsed<UploadAnswer> client::parse_upload_answer(std::string_view body) {
    return json::read<UploadAnswer>(body);
}

}  // namespace qvn::api
