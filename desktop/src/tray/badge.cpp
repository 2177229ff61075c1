#include "tray/badge.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillvane::tray {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel kRed = {0xE0, 0x4F, 0x2A, 0xFF};
constexpr Pixel kOutline = {0x1A, 0x1A, 0x1A, 0xFF};
constexpr float kRadiusPerSide = 0.22f;
constexpr float kOutlinePixels = 1.5f;

}  // namespace

std::vector<std::uint8_t> with_badge(const manifest::RgbaIcon& icon) {
    const float radius = static_cast<float>(std::min(icon.width, icon.height)) * kRadiusPerSide;
    // From the badge's centre, one pixel in from the edge, to the middle of a pixel.
    const auto offset = [radius](std::uint32_t index, std::uint32_t side) {
        return static_cast<float>(index) + 0.5f - (static_cast<float>(side) - radius - 1);
    };

    std::vector<std::uint8_t> rgba(icon.rgba.begin(), icon.rgba.end());
    for (std::uint32_t y = 0; y < icon.height; ++y) {
        for (std::uint32_t x = 0; x < icon.width; ++x) {
            const float distance = std::hypot(offset(x, icon.width), offset(y, icon.height));
            if (distance > radius + kOutlinePixels) continue;
            const std::size_t at = (std::size_t{y} * icon.width + x) * sizeof(Pixel);
            std::ranges::copy(distance <= radius ? kRed : kOutline, &rgba[at]);
        }
    }
    return rgba;
}

}  // namespace quillvane::tray
