#include "capture/snapshot.h"

#include <array>
#include <utility>

namespace qvn::capture {

std::string_view strip_state_text(StripState state) {
    constexpr std::array kTexts = {"never", "live", "stale", "gone"};
    return kTexts[std::to_underlying(state)];
}

}  // namespace qvn::capture
