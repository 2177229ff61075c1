#include "api/records/prices.h"

#include "api/json/read.h"
#include "api/records/change_ref_schema.h"

namespace qvn::json {

using namespace api;

// clang-format off
template <>
constexpr auto schema<TableRow> = tuple(
    &TableRow::key, &TableRow::price, &TableRow::quantity, &TableRow::at);

template <>
constexpr auto schema<DayPoint> = tuple(&DayPoint::day, &DayPoint::price, &DayPoint::quantity);

template <>
constexpr auto schema<DayEntry> = tuple(&DayEntry::key, &DayEntry::points);

template <>
constexpr auto schema<Snapshot> = record(
    "Snapshot",
    required("v", &Snapshot::v),
    required("market", &Snapshot::market),
    required("at", &Snapshot::at),
    optional("scan", &Snapshot::scan),
    required("rows", &Snapshot::rows),
    defaulted("days", &Snapshot::days),
    defaulted("now", &Snapshot::now));

template <>
constexpr auto schema<TableAnswer> = record(
    "TableAnswer",
    required("market", &TableAnswer::market),
    optional("at", &TableAnswer::at),
    optional("seq", &TableAnswer::seq),
    required("rows", &TableAnswer::rows),
    required("now", &TableAnswer::now));

template <>
constexpr auto schema<SnapshotPointer> = record(
    "SnapshotPointer",
    required("v", &SnapshotPointer::v),
    required("market", &SnapshotPointer::market),
    required("hour", &SnapshotPointer::hour),
    required("at", &SnapshotPointer::at),
    required("path", &SnapshotPointer::path));

template <>
constexpr auto schema<Checkpoint> = record(
    "Checkpoint",
    required("seq", &Checkpoint::seq),
    required("url", &Checkpoint::url));

template <>
constexpr auto schema<LiveFiles> = record(
    "LiveFiles",
    defaulted("seq", &LiveFiles::seq),
    optional("checkpoint", &LiveFiles::checkpoint),
    defaulted("changes", &LiveFiles::changes));

template <>
constexpr auto schema<FilesAnswer> = record(
    "FilesAnswer",
    required("market", &FilesAnswer::market),
    optional("cdnBase", &FilesAnswer::cdn_base),
    optional("snapshot", &FilesAnswer::snapshot),
    optional("live", &FilesAnswer::live));

template <>
constexpr auto schema<Change> = record(
    "Change",
    defaulted("v", &Change::v),
    required("market", &Change::market),
    required("seq", &Change::seq),
    optional("at", &Change::at),
    defaulted("rows", &Change::rows));
// clang-format on

}  // namespace qvn::json

namespace qvn::api::client {

Parsed<Snapshot> parse_snapshot(std::string_view body) {
    return json::read<Snapshot>(body);
}

Parsed<TableAnswer> parse_table_answer(std::string_view body) {
    return json::read<TableAnswer>(body);
}

Parsed<SnapshotPointer> parse_snapshot_pointer(std::string_view body) {
    return json::read<SnapshotPointer>(body);
}

Parsed<FilesAnswer> parse_files_answer(std::string_view body) {
    return json::read<FilesAnswer>(body);
}

Parsed<Change> parse_change(std::string_view body) {
    return json::read<Change>(body);
}

}  // namespace qvn::api::client
