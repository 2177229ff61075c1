#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/time.h"
#include "strip/bytes.h"

/// What the reassembly of transfers and that of streams have in common.
namespace qvn::strip::stream {

/// Where a transfer or a stream given up before it was whole is told of, with what it held: a book
/// that never arrives leaves no other trace.
inline constexpr Logger kLog{"qvn::strip::stream"};

/// Whether a transfer or a stream has made no progress for so long that it is given up.
inline bool is_idle(Instant last_active, Instant now) {
    return now - last_active >= 120s;
}

/// Appends to a queue that keeps only its newest `limit` values.
template <class T>
void push_bounded(std::deque<T>& queue, std::type_identity_t<T> value, std::size_t limit) {
    queue.push_back(std::move(value));
    if (queue.size() > limit) queue.pop_front();
}

/// The one that made progress last, the later of equals; null when all are idle.
template <class T>
const T* last_active_of(const std::vector<T>& list, Instant now) {
    const T* latest = nullptr;
    for (const T& each : list) {
        if (is_idle(each.last_active, now)) continue;
        if (!latest || each.last_active >= latest->last_active) latest = &each;
    }
    return latest;
}

/// The first `length` bytes of the pieces, which hold at least so many, in their numbers' order.
template <class Piece>
Bytes join(const std::map<std::uint16_t, Piece>& pieces, std::size_t length) {
    Bytes bytes;
    bytes.reserve(length);
    for (const auto& [number, piece] : pieces) {
        const std::size_t wanted = std::min(piece.size(), length - bytes.size());
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + wanted);
    }
    return bytes;
}

}  // namespace qvn::strip::stream
