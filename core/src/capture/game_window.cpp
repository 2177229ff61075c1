#include "capture/game_window.h"

#include <algorithm>
#include <limits>

#include "strip/image.h"

namespace qvn::capture {
namespace {

using os::Rect;
using os::Size;

constexpr std::string_view kGameTitle = "World of Warcraft";

constexpr Size kSearchSize{512, 64};

/// Room for the bulk rows at the largest cell size, when no window says how far they may reach.
constexpr Size kLeastBounds{1040, 64};

/// How far the bulk rows of a strip found in a box can reach out of it, at the largest cell size:
/// a main strip at the box's right edge has the rest of the bulk columns to its right, and one in
/// its bottom row has all the bulk rows below. Without a window to bound them, a game that begins
/// a little way down the screen would show a live strip whose transfers are never read.
constexpr Size kBulkOverhang{
    .width = (strip::kBulkColumns - strip::kMainCells) * strip::kMaxCellPixels,
    .height = strip::kBulkRows * strip::kMaxCellPixels,
};

/// `start` + `length`, kept to the coordinates' range, since the numbers may be a user's.
std::int32_t end_of(std::int64_t start, std::uint32_t length) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::min(start + length, kLargest));
}

/// A rectangle of this size in the top-left corner of `rect`.
Rect corner_of(const Rect& rect, Size size) {
    return {rect.left, rect.top, end_of(rect.left, size.width), end_of(rect.top, size.height)};
}

/// `rect` with its right and bottom edges moved out by `size`.
Rect grown(const Rect& rect, Size size) {
    return {rect.left, rect.top, end_of(rect.right, size.width), end_of(rect.bottom, size.height)};
}

}  // namespace

WindowLookup find_game_window(os::Screen& screen, const std::optional<Rect>& search_rect) {
    if (const auto window = screen.find_window(kGameTitle);
        window && !window->client_area.empty()) {
        const Rect& client = window->client_area;
        return {window->id, corner_of(client, kSearchSize).clipped(client), client};
    }
    const Rect box = search_rect.value_or(corner_of(Rect{}, kSearchSize));
    return {std::nullopt, box, corner_of(box, kLeastBounds).joined(grown(box, kBulkOverhang))};
}

}  // namespace qvn::capture
