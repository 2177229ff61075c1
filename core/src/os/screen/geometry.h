#pragma once

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace qvn::os {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    constexpr bool fits_in(Size room) const { return width <= room.width && height <= room.height; }

    bool operator==(const Size&) const = default;
};

/// A rectangle in physical pixels; `right` and `bottom` lie just outside it.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr bool empty() const { return right <= left || bottom <= top; }

    /// Meaningless for an empty rectangle.
    constexpr Size size() const {
        return {static_cast<std::uint32_t>(std::int64_t{right} - left),
                static_cast<std::uint32_t>(std::int64_t{bottom} - top)};
    }

    /// Whether no edge of `inner` lies outside this rectangle's; edges may coincide.
    constexpr bool holds(const Rect& inner) const {
        return inner.left >= left && inner.top >= top && inner.right <= right &&
               inner.bottom <= bottom;
    }

    /// The part of this rectangle that lies in `outer`.
    constexpr Rect clipped(const Rect& outer) const {
        return {std::max(left, outer.left), std::max(top, outer.top), std::min(right, outer.right),
                std::min(bottom, outer.bottom)};
    }

    /// The smallest rectangle that holds both.
    constexpr Rect joined(const Rect& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }

    /// This rectangle, measured from the top-left corner of `outer`, which holds it.
    constexpr Rect relative_to(const Rect& outer) const {
        return {left - outer.left, top - outer.top, right - outer.left, bottom - outer.top};
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace qvn::os

template <>
struct fmt::formatter<qvn::os::Rect> : fmt::formatter<std::string_view> {
    auto format(const qvn::os::Rect& rect, format_context& out) const {
        return fmt::format_to(out.out(), "({}, {}, {}, {})", rect.left, rect.top, rect.right,
                              rect.bottom);
    }
};
