#include "strip/stream_chunks.h"

#include <algorithm>

#include "strip/reassembly.h"

namespace qvn::strip::stream {
namespace {

constexpr std::size_t kMaxPending = 4;
constexpr std::size_t kMaxFinished = 16;

using Pending = std::vector<PendingTransfer>;

void expire_transfers(Pending& pending, Instant now) {
    std::erase_if(pending, [&](const auto& held) {
        if (!is_idle(held.last_active, now)) return false;
        log_given_up(held, "no new chunk for two minutes");
        return true;
    });
}

/// A new transfer takes the place of another with its id or, when there is no room, of the one
/// that has waited longest.
Pending::iterator find_or_start(Pending& pending, TransferKey key, Instant now) {
    const auto found = std::ranges::find(pending, key, &PendingTransfer::key);
    if (found != pending.end()) return found;

    std::erase_if(pending, [&](const auto& held) {
        if (held.key.transfer != key.transfer) return false;
        log_given_up(held, "another transfer took its id");
        return true;
    });
    if (pending.size() >= kMaxPending) {
        const auto stalest = std::ranges::min_element(pending, {}, &PendingTransfer::last_active);
        log_given_up(*stalest, "newer transfers needed its room");
        pending.erase(stalest);
    }
    return pending.insert(pending.end(), {.key = key, .last_active = now});
}

}  // namespace

std::optional<Bytes> push_chunk(Transfers& transfers, const BulkFrame& frame, Instant now) {
    auto& [pending, finished] = transfers;
    expire_transfers(pending, now);
    const TransferKey key{frame.length, frame.transfer, frame.count, frame.sum};
    if (std::ranges::find(finished, key) != finished.end()) return std::nullopt;

    const auto transfer = find_or_start(pending, key, now);
    if (!transfer->held_chunks.try_emplace(frame.index, frame.data).second) return std::nullopt;
    transfer->last_active = now;
    if (transfer->held_chunks.size() < key.count) return std::nullopt;

    Bytes bytes = join(transfer->held_chunks, key.length);
    pending.erase(transfer);
    if (wire::adler32(bytes) != key.sum) return std::nullopt;
    push_bounded(finished, key, kMaxFinished);
    return bytes;
}

void log_given_up(const PendingTransfer& transfer, std::string_view why) {
    kLog.info("gave up transfer {} with {} of {} chunks: {}", transfer.key.transfer,
              transfer.held_chunks.size(), transfer.key.count, why);
}

std::optional<TransferProgress> transfer_progress(const Transfers& transfers, Instant now) {
    const PendingTransfer* const latest = last_active_of(transfers.pending, now);
    if (!latest) return std::nullopt;
    return TransferProgress{static_cast<std::uint16_t>(latest->held_chunks.size()),
                            latest->key.count};
}

}  // namespace qvn::strip::stream
