#pragma once

#include <cstdint>
#include <span>

namespace quillvane::manifest {

/// A picture in the program's constant data.
struct RgbaIcon {
    /// Red, green, blue and alpha (not premultiplied) of each pixel, row by row from the top left.
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// A gold coin with three rising bars, 16 by 16: the icon of the window and of the tray.
RgbaIcon coin_icon();

}  // namespace quillvane::manifest
