#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/parsed.h"

/// The forms in which the service publishes a market's prices. Times are Unix milliseconds.
namespace qvn::api {

struct TableRow {
    std::uint64_t key = 0;
    std::optional<std::uint64_t> price;
    std::optional<std::uint32_t> quantity;
    std::int64_t at = 0;

    bool operator==(const TableRow&) const = default;
};

struct DayPoint {
    std::int64_t day = 0;  ///< Days since 1970.
    std::uint64_t price = 0;
    std::optional<std::uint32_t> quantity;

    bool operator==(const DayPoint&) const = default;
};

/// The daily history of one item key.
struct DayEntry {
    std::uint64_t key = 0;
    std::vector<DayPoint> points;

    bool operator==(const DayEntry&) const = default;
};

/// A market's whole table with its history.
struct Snapshot {
    std::uint32_t v = 0;
    std::string market;
    std::int64_t at = 0;
    std::optional<std::int64_t> scan;
    std::vector<TableRow> rows;
    std::vector<DayEntry> days;
    std::int64_t now = 0;

    bool operator==(const Snapshot&) const = default;
};

/// A market's rows: all of them, or those that changed since a point that the caller named.
struct TableAnswer {
    std::string market;
    std::optional<std::int64_t> at;
    std::optional<std::uint64_t> seq;
    std::vector<TableRow> rows;
    std::int64_t now = 0;

    bool operator==(const TableAnswer&) const = default;
};

/// The CDN's note of a market's current snapshot file.
struct SnapshotPointer {
    std::uint32_t v = 0;
    std::string market;
    std::int64_t hour = 0;
    std::int64_t at = 0;
    std::string path;  ///< Relative to the CDN's base.

    bool operator==(const SnapshotPointer&) const = default;
};

/// A file that stands for all changes up to `seq`.
struct Checkpoint {
    std::uint64_t seq = 0;
    std::string url;

    bool operator==(const Checkpoint&) const = default;
};

/// Where the file of one change lies.
struct ChangeRef {
    std::uint64_t seq = 0;
    std::string url;

    bool operator==(const ChangeRef&) const = default;
};

struct LiveFiles {
    std::uint64_t seq = 0;
    std::optional<Checkpoint> checkpoint;
    std::vector<ChangeRef> changes;

    bool operator==(const LiveFiles&) const = default;
};

struct FilesAnswer {
    std::string market;
    std::optional<std::string> cdn_base;
    std::optional<std::string> snapshot;
    std::optional<LiveFiles> live;

    bool operator==(const FilesAnswer&) const = default;
};

/// The content of a change or checkpoint file.
struct Change {
    std::uint32_t v = 0;
    std::string market;
    std::uint64_t seq = 0;
    std::optional<std::int64_t> at;
    std::vector<TableRow> rows;

    bool operator==(const Change&) const = default;
};

namespace client {

Parsed<Snapshot> parse_snapshot(std::string_view body);
Parsed<TableAnswer> parse_table_answer(std::string_view body);
Parsed<SnapshotPointer> parse_snapshot_pointer(std::string_view body);
Parsed<FilesAnswer> parse_files_answer(std::string_view body);
Parsed<Change> parse_change(std::string_view body);

}  // namespace client
}  // namespace qvn::api
