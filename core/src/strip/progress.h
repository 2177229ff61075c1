#pragma once

#include <cstdint>

namespace qvn::strip {

/// How much of a transfer or a stream has arrived.
struct TransferProgress {
    std::uint16_t held = 0;
    std::uint16_t of = 0;  ///< 0 while a stream's manifest is missing.

    bool operator==(const TransferProgress&) const = default;
};

}  // namespace qvn::strip
