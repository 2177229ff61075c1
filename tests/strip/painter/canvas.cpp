/*
 * Draws strips over a background and converts the result to the pixels of a capture. The paint
 * overloads turn a payload or a frame into bytes with frame_bytes and colour one cell for every
 * three bytes. Later calls cover what earlier ones drew, while the conversions leave the canvas as
 * it is.
 */
#include "strip/painter/canvas.h"

#include <cmath>
#include <random>

#include "strip/fixed_cells.h"

namespace qvn::strip::painter {
namespace {

/// The nearest half-precision code of a finite value that is not negative.
std::uint16_t half_of(double value) {
    // The mantissa keeps its leading 1, worth 1024, so the exponent is biased by 14 and not 15:
    // 1.0 gives 14 * 1024 + 1024 = 0x3C00. A mantissa rounded up to 2048 carries into the exponent
    // by itself. The floor of -14 yields the subnormal codes, and 0 for a value of 0.
    const int exponent = std::max(std::ilogb(value), -14);
    const long mantissa = std::lround(std::ldexp(value, 10 - exponent));
    return static_cast<std::uint16_t>((exponent + 14) * 1024 + mantissa);
}

double linear_of(int srgb) {
    const double level = srgb / 255.0;
    return level <= 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
}

Rgb color_of(ByteView frame, int cell) {
    return {frame[3 * cell], frame[3 * cell + 1], frame[3 * cell + 2]};
}

template <class Element>
Pixels<Element> convert(std::span<const Rgb> colors, int width, int height, auto elements_of) {
    Pixels<Element> out{std::vector<Element>(4 * colors.size()), width, height};
    for (auto next = out.elements.begin(); const Rgb color : colors) {
        next = std::ranges::copy(elements_of(color), next).out;
    }
    return out;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb background)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height, background) {}

Canvas& Canvas::scenery(unsigned seed) {
    std::minstd_rand random(seed);
    for (Rgb& pixel : pixels_) {
        // The base is 0, 88 or 176, and the largest sum, 176 + 79 = 255, still fits a byte.
        const auto base = random() % 3 * 88;
        const auto channel = [&] { return static_cast<std::uint8_t>(base + random() % 80); };
        pixel = {channel(), channel(), channel()};
    }
    return *this;
}

Canvas& Canvas::cell(StripLock strip, int column, int row, Rgb color) {
    const int left = strip.x + column * strip.cell;
    const int top = strip.y + row * strip.cell;
    // Clipping comes first because a strip may start at negative coordinates or run past the edge.
    for (int y = std::max(top, 0); y < std::min(top + strip.cell, height_); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + strip.cell, width_); ++x) {
            at(x, y) = color;
        }
    }
    return *this;
}

Canvas& Canvas::paint(const StripPayload& payload, StripLock strip) {
    return paint(frame_bytes(payload), strip);
}

Canvas& Canvas::paint(const MainFrameBytes& frame, StripLock strip) {
    for (int k = 0; k < 8; ++k) cell(strip, k, 0, decoder::kFixedColors[k]);
    for (int k = 0; k < 20; ++k) cell(strip, 8 + k, 0, color_of(frame, k));
    return *this;
}

Canvas& Canvas::paint(const BulkFrame& frame, StripLock strip) {
    return paint(frame_bytes(frame), strip);
}

Canvas& Canvas::paint(const BulkFrameBytes& frame, StripLock strip) {
    // Row 0 belongs to the main strip. Cell 356, for example, lands in column 100 of row 3.
    for (int n = 0; n < 512; ++n) cell(strip, n % 128, 1 + n / 128, color_of(frame, n));
    return *this;
}

Pixels<std::uint8_t> Canvas::sdr() const {
    // SDR pixels start with blue, HDR pixels with red.
    return convert<std::uint8_t>(pixels_, width_, height_, [](Rgb color) {
        return std::array<std::uint8_t, 4>{color.b, color.g, color.r, 255};
    });
}

Pixels<std::uint16_t> Canvas::hdr(double white) const {
    std::array<std::uint16_t, 256> codes{};
    // A colour has only 256 levels per channel, so the power function runs once per level and not
    // once per pixel. The opacity stays 1.0 whatever the white.
    for (int level = 0; level < 256; ++level) codes[level] = half_of(linear_of(level) * white);
    return convert<std::uint16_t>(pixels_, width_, height_, [&, opaque = half_of(1)](Rgb color) {
        return std::array{codes[color.r], codes[color.g], codes[color.b], opaque};
    });
}

}  // namespace qvn::strip::painter
