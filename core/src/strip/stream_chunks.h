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

/// Reassembly of transfers from their chunks. The addon paints each transfer twice over, so a chunk
/// may come from either pass, in any order and any number of times.
namespace qvn::strip {

/// What tells transfers apart: ids are random, so one alone may repeat.
struct TransferKey {
    std::uint32_t length = 0;
    std::uint16_t transfer = 0;
    std::uint16_t count = 0;
    std::uint32_t sum = 0;

    bool operator==(const TransferKey&) const = default;
};

struct PendingTransfer {
    TransferKey key;
    Instant last_active;  ///< When the last new chunk came.
    std::map<std::uint16_t, Chunk> held_chunks;
};

struct Transfers {
    std::vector<PendingTransfer> pending;  ///< At most one for each id.
    std::deque<TransferKey> finished;      ///< Delivered lately; their second pass is ignored.
    GivenUpLines given_up{.what = "transfers"};
};

namespace stream {

/// Stores a chunk, and returns its transfer when that is now whole and its checksum holds.
std::optional<Bytes> push_chunk(Transfers& transfers, const BulkFrame& frame, Instant now);

/// Says that `transfer` is given up, and how many of its chunks it held.
void log_given_up(const PendingTransfer& transfer, std::string_view why);

/// Of the transfer that was active last; none when all are idle.
std::optional<TransferProgress> transfer_progress(const Transfers& transfers, Instant now);

}  // namespace stream
}  // namespace qvn::strip
