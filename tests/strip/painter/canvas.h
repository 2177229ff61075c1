#pragma once

#include <cstdint>
#include <vector>

#include "strip/image.h"
#include "strip/painter/encoder.h"

namespace qvn::strip::painter {

/// Where the addon paints when it has the corner to itself.
inline constexpr StripLock kCorner{.x = 0, .y = 0, .cell = 4};

/// A canvas as a capture hands it over. Its rows lie tight, so that a stray read leaves the memory.
template <class Element>
struct Pixels {
    std::vector<Element> elements;
    int width = 0;
    int height = 0;

    FrameView<Element> view() const { return {elements, width, height, std::size_t{4} * width}; }
};

/// A piece of the game's screen to paint strips on. What falls outside it is cut off.
class Canvas {
public:
    Canvas(int width, int height, Rgb background = {90, 120, 140});

    Rgb& at(int x, int y) { return pixels_.at(static_cast<std::size_t>(y) * width_ + x); }
    std::span<Rgb> pixels() { return pixels_; }

    /// Covers everything with noise, a third of it dark and a third bright.
    Canvas& scenery(unsigned seed);

    Canvas& cell(StripLock strip, int column, int row, Rgb color);

    /// The fixed cells and a main frame.
    Canvas& paint(const StripPayload& payload, StripLock strip = kCorner);
    Canvas& paint(const MainFrameBytes& frame, StripLock strip = kCorner);

    /// The bulk rows under the main strip at `strip`.
    Canvas& paint(const BulkFrame& frame, StripLock strip = kCorner);
    Canvas& paint(const BulkFrameBytes& frame, StripLock strip = kCorner);

    Pixels<std::uint8_t> sdr() const;

    /// As an HDR screen shows it whose white is `white` times that of an ordinary one.
    Pixels<std::uint16_t> hdr(double white = 2.5) const;

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

}  // namespace qvn::strip::painter
