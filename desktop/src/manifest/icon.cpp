#include "manifest/icon.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillvane::manifest {
namespace {

constexpr std::uint32_t kSide = 16;

// R is the rim, F the face and B a bar.
constexpr std::string_view kDrawing =
    "................"
    ".....RRRRRR....."
    "...RRRRRRRRRR..."
    "..RRRFFFFFFRRR.."
    "..RRFFFFFFBFRR.."
    ".RRFFFFFFFBFFRR."
    ".RRFFFFBFFBFFRR."
    ".RRFFFFBFFBFFRR."
    ".RRFFBFBFFBFFRR."
    ".RRFFBFBFFBFFRR."
    ".RRFFBFBFFBFFRR."
    "..RRFFFFFFFFRR.."
    "..RRRFFFFFFRRR.."
    "...RRRRRRRRRR..."
    ".....RRRRRR....."
    "................";

constexpr std::array<std::uint8_t, 4> colour_of(char letter) {
    switch (letter) {
    case 'R': return {0xB8, 0x86, 0x1B, 0xFF};
    case 'F': return {0xF2, 0xC1, 0x4E, 0xFF};
    case 'B': return {0x3B, 0x2A, 0x0B, 0xFF};
    default: return {};
    }
}

constexpr auto kPixels = [] {
    static_assert(kDrawing.size() == std::size_t{kSide} * kSide);
    std::array<std::uint8_t, kDrawing.size() * 4> pixels{};
    auto* next = pixels.data();
    for (const char letter : kDrawing) next = std::ranges::copy(colour_of(letter), next).out;
    return pixels;
}();

}  // namespace

RgbaIcon coin_icon() {
    return {kPixels, kSide, kSide};
}

}  // namespace quillvane::manifest
