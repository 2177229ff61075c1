#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/inbox.h"
#include "strip/payload.h"
#include "strip/progress.h"
#include "strip/records.h"

namespace qvn::capture {

/// How lately the addon's strip was read.
enum class StripState : std::uint8_t {
    never,
    live,   ///< Within the last half second.
    stale,  ///< It was live within the last ten seconds.
    gone,
};

/// "never", "live", "stale" or "gone".
std::string_view strip_state_text(StripState state);

/// What has arrived on the bulk strip since the capture thread started. Records and totals run on
/// from one capture session to the next.
struct TransferLists {
    Inbox<strip::DecodedScan> scans;
    Inbox<strip::DecodedBook> books;  ///< None of them is without entries.
    Inbox<strip::DecodedCatalogue> catalogues;
    std::uint64_t scans_total = 0;
    std::uint64_t books_total = 0;
    std::uint64_t catalogues_total = 0;
    std::uint64_t refused = 0;  ///< Transfers that arrived whole but did not decode.
    std::optional<strip::TransferProgress> receiving;

    /// The totals stand for the records, so taking some changes nothing.
    bool operator==(const TransferLists& other) const;
};

/// Everything that the rest of the program knows of the screen. Cheap to copy.
struct CaptureSnapshot {
    std::optional<std::string> capture_error;  ///< Why the screen cannot be read.
    StripState strip = StripState::never;
    std::optional<strip::AddonState> addon;  ///< What the addon said last, however long ago.
    TransferLists transfers;
    std::uint64_t session = 0;  ///< Capture sessions opened so far.

    // The decoder's readings. They start over with each decoder, and stand while there is none.
    bool hdr = false;
    std::uint64_t color_shift = 0;      ///< Frames whose fixed cells were off colour...
    std::uint8_t last_color_error = 0;  ///< ...and by how much, the last time.
    std::uint64_t crc_fail = 0;

    bool operator==(const CaptureSnapshot&) const = default;
};

}  // namespace qvn::capture
