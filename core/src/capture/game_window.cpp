#include "capture/game_window.h"

#include <algorithm>
#include <limits>

namespace qvn::capture {
namespace {

using os::Rect;
using os::Size;

constexpr std::string_view kGameTitle = "World of Warcraft";

constexpr Size kSearchSize{512, 64};

/// Room for the bulk rows at the largest cell size, when no window says how far they may reach.
constexpr Size kLeastBounds{1040, 64};

/// A rectangle of this size in the top-left corner of `rect`, whose numbers may be a user's.
Rect corner_of(const Rect& rect, Size size) {
    const auto end = [](std::int64_t start, std::uint32_t length) {
        constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::min(start + length, kLargest));
    };
    return {rect.left, rect.top, end(rect.left, size.width), end(rect.top, size.height)};
}

}  // namespace

WindowLookup find_game_window(os::Screen& screen, const std::optional<Rect>& search_rect) {
    if (const auto window = screen.find_window(kGameTitle);
        window && !window->client_area.empty()) {
        const Rect& client = window->client_area;
        return {window->id, corner_of(client, kSearchSize).clipped(client), client};
    }
    const Rect box = search_rect.value_or(corner_of(Rect{}, kSearchSize));
    return {std::nullopt, box, corner_of(box, kLeastBounds).joined(box)};
}

}  // namespace qvn::capture
