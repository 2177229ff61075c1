#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "strip/image.h"

namespace qvn::strip {

/// An HDR screen shows the addon's sRGB colours as linear light, with white at a level of the
/// display's choosing. This table undoes that.
struct ToneTable {
    /// The sRGB byte of every half-precision code.
    std::vector<std::uint8_t> srgb = std::vector<std::uint8_t>(65536);
    /// The code of the white level that it was built for; 0 before the first build.
    std::uint16_t white = 0;
};

namespace hdr {

/// Chooses the image's white level, from the white cells at the lock or else from the whitest
/// pixel, and rebuilds the table when that is not the level it was built for.
void update_table(ToneTable& tone, const HdrView& view, const std::optional<StripLock>& lock);

struct HdrImage {
    HdrView view;
    std::span<const std::uint8_t> srgb;  ///< Of a `ToneTable`.

    Rgb pixel(int x, int y) const {
        const auto rgba = view.elements(x, y);
        return {srgb[rgba[0]], srgb[rgba[1]], srgb[rgba[2]]};
    }
};

}  // namespace hdr
}  // namespace qvn::strip
