#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qvn::strip {

/// A captured region of the screen, four elements a pixel. Whoever makes one sees to it that
/// `pitch` is at least 4 * `width`, and that `pixels` holds `height` rows.
template <class Element>
struct FrameView {
    std::span<const Element> pixels;
    int width = 0;
    int height = 0;
    std::size_t pitch = 0;  ///< Elements from one row to the next.

    /// The four elements of a pixel inside the region.
    std::span<const Element, 4> elements(int x, int y) const {
        return pixels.subspan(y * pitch + std::size_t{4} * x).template first<4>();
    }
};

/// Bytes in the order blue, green, red, alpha.
using SdrView = FrameView<std::uint8_t>;

/// Half-precision codes of linear light, in the order red, green, blue, alpha.
using HdrView = FrameView<std::uint16_t>;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

/// The strip in cells: one main row, and the bulk rows right under it.
inline constexpr int kMainCells = 28;
inline constexpr int kFixedCells = 8;
inline constexpr int kBulkColumns = 128;
inline constexpr int kBulkRows = 4;

inline constexpr int kMinCellPixels = 2;
inline constexpr int kMaxCellPixels = 8;

/// Where the strip is: its top-left pixel in the region, and the side of a cell in pixels.
struct StripLock {
    int x = 0;
    int y = 0;
    int cell = 0;

    bool operator==(const StripLock&) const = default;
};

namespace image {

/// A region as 8-bit sRGB colours, whatever the format in which it was captured.
template <class T>
concept Image = requires(const T& image, int x, int y) {
    { image.view.width } -> std::convertible_to<int>;
    { image.view.height } -> std::convertible_to<int>;
    { image.pixel(x, y) } -> std::same_as<Rgb>;
};

struct SdrImage {
    SdrView view;

    Rgb pixel(int x, int y) const {
        const auto bgra = view.elements(x, y);
        return {bgra[2], bgra[1], bgra[0]};
    }
};

/// Whether so many cells across and down from the lock lie inside the region.
template <class Element>
bool holds(const FrameView<Element>& view, StripLock lock, int columns, int rows) {
    return lock.x >= 0 && lock.x <= view.width - columns * lock.cell &&  //
           lock.y >= 0 && lock.y <= view.height - rows * lock.cell;
}

/// The offsets of a cell's two middle rows or columns; the same one twice for an odd size.
struct Centre {
    int low;
    int high;

    constexpr explicit Centre(int cell) : low((cell - 1) / 2), high(cell / 2) {}
};

/// The mean of the two middle values, rounded up.
constexpr std::uint8_t median(int a, int b, int c, int d) {
    const int middle = std::max(std::min(a, b), std::min(c, d)) +  //
                       std::min(std::max(a, b), std::max(c, d));
    return static_cast<std::uint8_t>((middle + 1) / 2);
}

/// The colour of the cell whose top-left pixel is (x, y). It is the median of the centre's four
/// pixels, so neither blurred edges nor one stray pixel change it.
Rgb sample_cell(const Image auto& image, int x, int y, int cell) {
    const auto [low, high] = Centre(cell);
    const Rgb a = image.pixel(x + low, y + low);
    const Rgb b = image.pixel(x + high, y + low);
    const Rgb c = image.pixel(x + low, y + high);
    const Rgb d = image.pixel(x + high, y + high);
    return {median(a.r, b.r, c.r, d.r), median(a.g, b.g, c.g, d.g), median(a.b, b.b, c.b, d.b)};
}

/// The colour of the cell so many columns and rows from the lock.
Rgb cell_at(const Image auto& image, StripLock lock, int column, int row) {
    return sample_cell(image, lock.x + column * lock.cell, lock.y + row * lock.cell, lock.cell);
}

}  // namespace image
}  // namespace qvn::strip
