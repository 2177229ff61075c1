/*
 * Gives strip states their text and compares transfer lists by totals, refusals and progress,
 * leaving the inboxes out.
 */
#include "capture/snapshot.h"

#include <array>
#include <utility>

namespace qvn::capture {

std::string_view strip_state_text(StripState state) {
    // Indexed by the enumerator's value, so the order must match `StripState`.
    constexpr std::array kTexts = {"never", "live", "stale", "gone"};
    return kTexts[std::to_underlying(state)];
}

bool TransferLists::operator==(const TransferLists& other) const {
    return scans_total == other.scans_total && books_total == other.books_total &&
           catalogues_total == other.catalogues_total && refused == other.refused &&
           receiving == other.receiving;
}

}  // namespace qvn::capture
