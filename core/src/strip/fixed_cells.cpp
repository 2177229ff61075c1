/*
 * Judges the eight sampled fixed cells in two ways: loosely, by the order of their levels, which
 * can survive a colour shift or a swap of red and blue, and strictly, against the painted bytes.
 * The strict check tells an exact swap from a shift and reports the largest channel difference.
 */
#include "strip/fixed_cells.h"

#include <cstdlib>

namespace qvn::strip::decoder {
namespace {

constexpr std::array kChannels = {&Rgb::r, &Rgb::g, &Rgb::b};
constexpr Rgb kSwappedOrange = {0x00, 0x80, 0xFF};

/// Whether each level is clearly above the one before it.
bool rising(std::initializer_list<int> levels) {
    constexpr int kLeastStep = 8;
    // Equal or falling levels count as too close as well.
    const auto too_close = [](int low, int high) { return high < low + kLeastStep; };
    return std::ranges::adjacent_find(levels, too_close) == levels.end();
}

}  // namespace

bool fixed_cells_plausible(const FixedCells& cells) {
    const auto& [black1, white1, black2, white2, grey1, grey2, grey3, orange] = cells;
    const auto greys_rise = [&](auto channel) {
        // In each channel the greys must fit between the brighter black and the darker white; as
        // painted, that is 0, 64, 128, 192, 255.
        return rising({std::max(black1.*channel, black2.*channel), grey1.*channel, grey2.*channel,
                       grey3.*channel, std::min(white1.*channel, white2.*channel)});
    };
    return is_dark(black1) && is_bright(white1) && is_dark(black2) && is_bright(white2) &&
           std::ranges::all_of(kChannels, greys_rise) &&
           (rising({orange.b, orange.g, orange.r}) || rising({orange.r, orange.g, orange.b}));
}

Result<void, FrameError> fixed_cells_exact(const FixedCells& cells) {
    using enum FrameError::Kind;
    // Comes first, since an exact swap would otherwise be reported as a shift of 255.
    if (cells.back() == kSwappedOrange) return std::unexpected(FrameError{ColorSwapped});

    int deviation = 0;
    for (int k = 0; k < kFixedCells; ++k) {
        for (const auto channel : kChannels) {
            deviation = std::max(deviation, std::abs(cells[k].*channel - kFixedColors[k].*channel));
        }
    }
    if (deviation == 0) return {};
    return std::unexpected(FrameError{ColorShift, static_cast<std::uint16_t>(deviation)});
}

}  // namespace qvn::strip::decoder
