/*
 * Gathers the chunks of a transfer, in whatever order and however often they come, until each
 * index is held, then joins them and hands out the bytes if the checksum agrees. A transfer stays
 * in `pending` until it completes, fails its checksum, goes idle or loses its place to another.
 * The key of a delivered one goes to `finished`, which keeps its repeats from starting it anew.
 * There is no timer: idle transfers are dropped when the next chunk is pushed.
 */
#include "strip/stream_chunks.h"

#include <algorithm>

#include "strip/reassembly.h"

namespace qvn::strip::stream {
namespace {

constexpr std::size_t kMaxPending = 4;
constexpr std::size_t kMaxFinished = 16;

using Pending = std::vector<PendingTransfer>;

/// Says that `transfer` is given up, unless too many were this minute.
void note_given_up(Transfers& transfers, const PendingTransfer& transfer, std::string_view why,
                   Instant now) {
    if (tell_given_up(transfers.given_up, now)) log_given_up(transfer, why);
}

void expire_transfers(Transfers& transfers, Instant now) {
    std::erase_if(transfers.pending, [&](const auto& held) {
        if (!is_idle(held.last_active, now)) return false;
        note_given_up(transfers, held, "no new chunk for two minutes", now);
        return true;
    });
}

/// A new transfer takes the place of another with its id or, when there is no room, of the one
/// that has waited longest.
Pending::iterator find_or_start(Transfers& transfers, TransferKey key, Instant now) {
    Pending& pending = transfers.pending;
    const auto found = std::ranges::find(pending, key, &PendingTransfer::key);
    if (found != pending.end()) return found;

    // Done before the room is counted, since the one replaced may free the place that the new one
    // needs.
    std::erase_if(pending, [&](const auto& held) {
        if (held.key.transfer != key.transfer) return false;
        note_given_up(transfers, held, "another transfer took its id", now);
        return true;
    });
    if (pending.size() >= kMaxPending) {
        const auto stalest = std::ranges::min_element(pending, {}, &PendingTransfer::last_active);
        note_given_up(transfers, *stalest, "newer transfers needed its room", now);
        pending.erase(stalest);
    }
    return pending.insert(pending.end(), {.key = key, .last_active = now});
}

}  // namespace

std::optional<Bytes> push_chunk(Transfers& transfers, const BulkFrame& frame, Instant now) {
    expire_transfers(transfers, now);
    const TransferKey key{frame.length, frame.transfer, frame.count, frame.sum};
    if (std::ranges::find(transfers.finished, key) != transfers.finished.end()) return std::nullopt;

    const auto transfer = find_or_start(transfers, key, now);
    // A repeated chunk does not renew `last_active`, so a transfer whose missing chunks never come
    // still goes idle.
    if (!transfer->held_chunks.try_emplace(frame.index, frame.data).second) return std::nullopt;
    transfer->last_active = now;
    // `parse_bulk_frame` lets no index reach `count`, so holding `count` different ones means that
    // none is missing.
    if (transfer->held_chunks.size() < key.count) return std::nullopt;

    // The length is needed because the last chunk is padded: 4000 bytes come in 3 chunks, which
    // hold 4548.
    Bytes bytes = join(transfer->held_chunks, key.length);
    if (wire::adler32(bytes) != key.sum) {
        // A later pass may bring it whole, but a chunk that is misread every time is worth a word.
        note_given_up(transfers, *transfer, "its checksum failed", now);
        // The key stays out of `finished`, so that a later pass can collect the transfer from
        // nothing again.
        transfers.pending.erase(transfer);
        return std::nullopt;
    }
    // `transfer` is invalid from here on; `key` is a copy and still good.
    transfers.pending.erase(transfer);
    push_bounded(transfers.finished, key, kMaxFinished);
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
