#include "strip/hdr.h"

#include <array>
#include <cmath>
#include <limits>

namespace qvn::strip::hdr {
namespace {

constexpr std::uint16_t kOne = 0x3C00;

constexpr double kLeastWhite = 1e-6;
constexpr int kFinderCells = 4;

/// An ordinary screen's white, which no strip's is below.
constexpr double kLeastStripWhite = 1;
/// A table built for up to about 3.3 times a strip's white still shows its white cells as bright
/// and its greys apart, and so does one built for down to about 0.56 times. Quartering the white,
/// as the search does, thus passes over no strip.
constexpr double kMostWhiteOverStrip = 3;

/// The value of a code without the sign bit. What is not a number counts as infinite.
double value_of(int code) {
    if (code > kLargestFinite) return std::numeric_limits<double>::infinity();
    const int exponent = code >> 10;
    const int mantissa = code & 0x3FF;
    return exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
}

/// The sRGB byte (IEC 61966-2-1) of linear light, where 1 is white.
std::uint8_t encode_srgb(double light) {
    if (light >= 1 || std::isnan(light)) return 255;
    const double encoded =
        light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

/// The highest finite level that all three channels of some pixel reach; at least 1.0.
std::uint16_t white_of_image(const HdrView& view) {
    std::uint16_t white = kOne;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const auto rgba = view.elements(x, y);
            const std::uint16_t level = std::min(rgba[0], std::min(rgba[1], rgba[2]));
            if (level > white && level <= kLargestFinite) white = level;
        }
    }
    return white;
}

}  // namespace

void update_table(ToneTable& tone, const HdrView& view, const std::optional<StripLock>& lock) {
    const auto of_finder = lock ? white_of_finder(view, *lock) : std::nullopt;
    build_table(tone, of_finder ? *of_finder : white_of_image(view));
}

void build_table(ToneTable& tone, std::uint16_t white) {
    if (white == tone.white) return;

    // Zero and the negative codes are black under every white, as they are in a new table.
    for (int code = 1; code < kSignBit; ++code) {
        tone.srgb[code] = srgb_of(static_cast<std::uint16_t>(code), white);
    }
    tone.white = white;
}

/// The green of the finder's two white cells: the fourth lowest of eight pixels, so that a few
/// which are blurred or covered do not count.
std::optional<std::uint16_t> white_of_finder(const HdrView& view, StripLock lock) {
    if (!image::holds(view, lock, kFinderCells, 1)) return std::nullopt;
    const auto [low, high] = image::Centre(lock.cell);
    std::array<std::uint16_t, 8> greens{};
    auto green = greens.begin();
    for (const int left : {lock.x + lock.cell, lock.x + 3 * lock.cell}) {
        for (const int x : {left + low, left + high}) {
            for (const int y : {lock.y + low, lock.y + high}) *green++ = view.elements(x, y)[1];
        }
    }
    std::ranges::sort(greens);
    const std::uint16_t white = greens[3];
    if (white == 0 || white >= kSignBit) return std::nullopt;
    return white;
}

int dimmings(std::uint16_t white) {
    // A table made black by an infinite white finds nothing, however it is read.
    if (white > kLargestFinite) return 0;
    int quarters = 0;
    for (double level = value_of(white); level > kMostWhiteOverStrip * kLeastStripWhite;
         level /= 4) {
        ++quarters;
    }
    return quarters;
}

std::uint8_t srgb_of(std::uint16_t code, std::uint16_t white) {
    if (code == 0 || code >= kSignBit) return 0;
    return encode_srgb(value_of(code) / std::max(value_of(white), kLeastWhite));
}

}  // namespace qvn::strip::hdr
