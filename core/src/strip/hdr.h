#pragma once

#include <algorithm>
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

// Half-precision codes. Those without the sign bit are ordered as their values are.
inline constexpr std::uint16_t kLargestFinite = 0x7BFF;
inline constexpr std::uint16_t kInfinity = 0x7C00;
inline constexpr std::uint16_t kSignBit = 0x8000;

/// Chooses the image's white level, from the white cells at the lock or else from the whitest
/// pixel, and rebuilds the table when that is not the level it was built for.
void update_table(ToneTable& tone, const HdrView& view, const std::optional<StripLock>& lock);

/// Rebuilds the table for this white level, unless it was built for it. It stays in place.
void build_table(ToneTable& tone, std::uint16_t white);

/// The level of the finder's two white cells at `lock`, which is the table's white while the strip
/// is locked. None when the finder does not fit, or shows no light.
std::optional<std::uint16_t> white_of_finder(const HdrView& view, StripLock lock);

/// How often the search quarters the white of a table built for `white`, so that a strip of any
/// white down to an ordinary screen's reads bright at one of them. A single pixel of the game that
/// is brighter than the strip darkens all the rest.
int dimmings(std::uint16_t white);

/// The sRGB byte of a code under a white level, as a table built for that level holds it.
std::uint8_t srgb_of(std::uint16_t code, std::uint16_t white);

struct HdrImage {
    HdrView view;
    std::span<const std::uint8_t> srgb;  ///< Of a `ToneTable`.

    Rgb pixel(int x, int y) const {
        const auto rgba = view.elements(x, y);
        return {srgb[rgba[0]], srgb[rgba[1]], srgb[rgba[2]]};
    }
};

/// Reads through a table as if it had been built for a white a quarter as high, `quarters` times
/// over. A quarter is two steps of the exponent, so that only the code moves; codes too small for
/// an exponent of their own are black at every white that the search tries.
struct DimmedImage {
    HdrView view;
    std::span<const std::uint8_t> srgb;  ///< Of a `ToneTable`.
    int quarters = 1;

    Rgb pixel(int x, int y) const {
        const auto rgba = view.elements(x, y);
        return {lookup(rgba[0]), lookup(rgba[1]), lookup(rgba[2])};
    }

private:
    std::uint8_t lookup(std::uint16_t code) const {
        constexpr int kQuarter = 0x800;
        if (code >= kSignBit) return 0;
        return srgb[std::min(code + quarters * kQuarter, int{kInfinity})];
    }
};

/// Reads the image as a table built for `white` would, without building one: for the few cells of
/// a strip that the search has found.
struct LitImage {
    HdrView view;
    std::uint16_t white = 0;

    Rgb pixel(int x, int y) const {
        const auto rgba = view.elements(x, y);
        return {srgb_of(rgba[0], white), srgb_of(rgba[1], white), srgb_of(rgba[2], white)};
    }
};

}  // namespace hdr
}  // namespace qvn::strip
