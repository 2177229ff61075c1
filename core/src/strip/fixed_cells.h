#pragma once

#include <algorithm>
#include <array>

#include "strip/image.h"
#include "strip/wire.h"

/// The cells that open every main strip. They mark its place, and show whether colours reach us as
/// they were painted.
namespace qvn::strip::decoder {

using FixedCells = std::array<Rgb, kFixedCells>;

/// The finder, three greys, and an orange: the only one that changes when red and blue swap.
inline constexpr FixedCells kFixedColors = {{
    {0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0x40, 0x40, 0x40},
    {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0},
    {0xFF, 0x80, 0x00},
}};

constexpr bool is_dark(Rgb color) {
    return std::max(color.r, std::max(color.g, color.b)) <= 100;
}

constexpr bool is_bright(Rgb color) {
    return std::min(color.r, std::min(color.g, color.b)) >= 150;
}

/// Whether these are the fixed cells, even if their colours were shifted or swapped on the way.
bool fixed_cells_plausible(const FixedCells& cells);

/// Succeeds only for the very colours painted, since data cells are worthless otherwise.
Result<void, FrameError> fixed_cells_exact(const FixedCells& cells);

FixedCells sample_fixed_cells(const image::Image auto& image, StripLock lock) {
    FixedCells cells;
    for (int k = 0; k < kFixedCells; ++k) cells[k] = image::cell_at(image, lock, k, 0);
    return cells;
}

/// Whether a whole main strip fits at the lock and its fixed cells are plausible.
bool fixed_cells_match(const image::Image auto& image, StripLock lock) {
    return image::holds(image.view, lock, kMainCells, 1) &&
           fixed_cells_plausible(sample_fixed_cells(image, lock));
}

}  // namespace qvn::strip::decoder
