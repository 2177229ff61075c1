#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/time.h"
#include "strip/bytes.h"
#include "strip/given_up.h"
#include "strip/progress.h"
#include "strip/wire.h"

/// Reassembly of streams. The addon streams a book while it is still packing it: each fragment is a
/// one-chunk transfer of its own, and a manifest follows once the size and the checksum are known.
namespace qvn::strip {

struct StreamKey {
    std::uint16_t id = 0;
    std::uint32_t at = 0;  ///< The time of the book.

    bool operator==(const StreamKey&) const = default;
};

struct StreamManifest {
    std::uint16_t count = 0;
    std::uint32_t length = 0;
    std::uint32_t sum = 0;

    bool operator==(const StreamManifest&) const = default;
};

struct OpenStream {
    StreamKey key;
    Instant last_active;
    std::optional<Instant> absent_since;  ///< Since when the main strip names another transfer.
    std::optional<StreamManifest> manifest;
    std::map<std::uint16_t, Bytes> fragments;
};

struct ClosedStream {
    StreamKey key;
    Instant closed_at;
};

struct Streams {
    std::vector<OpenStream> open;     ///< Oldest first.
    std::deque<ClosedStream> closed;  ///< Ended lately, well or badly; their frames are ignored.
    GivenUpLines given_up{.what = "streams"};
};

namespace stream {

/// Whether the frame is a whole transfer of `TransferKind::StreamFrame`.
bool is_stream_frame(const BulkFrame& frame);

/// Takes a fragment, a manifest or an abort, and returns the book when that is now whole and
/// agrees with its manifest. A frame that is malformed or contradicts its stream closes it.
std::optional<Bytes> push_fragment(Streams& streams, const BulkFrame& frame, Instant now);

/// Notes which transfer the main strip names, and gives up streams that it has stopped naming.
void age_streams(Streams& streams, std::uint16_t named, Instant now);

/// Says that `stream` is given up, and how many of its fragments it held; nothing when it held none
/// and no manifest either.
void log_given_up(const OpenStream& stream, std::string_view why);

/// Of the stream that was active last; none when all are idle.
std::optional<TransferProgress> stream_progress(const Streams& streams, Instant now);

}  // namespace stream
}  // namespace qvn::strip
