#include "strip/search.h"

#include <bit>
#include <cstring>

#include "strip/fixed_cells.h"

namespace qvn::strip::decoder {
namespace {

/// A pixel's class is a byte with at most one of these bits.
constexpr std::uint8_t kDark = 1;
constexpr std::uint8_t kBright = 2;

/// The classes of eight pixels in a row, the leftmost in the lowest byte.
using Lanes = std::uint64_t;
constexpr int kLanes = sizeof(Lanes);
constexpr Lanes kEachLane = 0x0101010101010101;
static_assert(std::endian::native == std::endian::little);

/// Every pixel's class. The finder is looked for here first, so that colours are compared only
/// where its pattern already matches.
class ClassMap {
public:
    ClassMap(const image::Image auto image, std::vector<std::uint8_t>& buffer)
        : width_(image.view.width) {
        buffer.resize(index(0, image.view.height));
        classes_ = buffer;
        auto out = buffer.begin();
        for (int y = 0; y < image.view.height; ++y) {
            for (int x = 0; x < image.view.width; ++x) {
                const Rgb color = image.pixel(x, y);
                *out++ =
                    static_cast<std::uint8_t>(is_dark(color) * kDark | is_bright(color) * kBright);
            }
        }
    }

    /// Tests eight columns from `x` at once. A lane is 1 where dark, bright, dark and bright pixels
    /// follow at steps of `cell`. Scenery fails this at random, which a branch for each pixel
    /// would mostly mispredict.
    Lanes finders_from(int x, int y, int cell) const {
        const auto cell_lanes = [&](int k) {
            Lanes lanes = 0;
            std::memcpy(&lanes, classes_.subspan(index(x + k * cell, y), kLanes).data(), kLanes);
            return lanes;
        };
        return cell_lanes(0) & cell_lanes(1) / kBright & cell_lanes(2) & cell_lanes(3) / kBright &
               kEachLane;
    }

    bool is_finder(int x, int y, int cell) const { return (finders_from(x, y, cell) & 1) != 0; }

    /// The first column from `x` whose class does not satisfy `skipped`; `limit` at the most.
    int skip(int x, int y, int limit, auto skipped) const {
        while (x < limit && skipped(classes_[index(x, y)])) ++x;
        return x;
    }

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    int width_;
    std::span<const std::uint8_t> classes_;
};

/// The strip's left edge, given a pixel of its first cell. It is measured back from where the first
/// white cell begins, since the black cell may run into dark scenery.
std::optional<int> left_edge(const ClassMap& map, int x, int y, int cell) {
    const int limit = x + 3 * cell;
    const int dark_end = map.skip(x, y, limit, [](auto is) { return is == kDark; });
    const int bright_start = map.skip(dark_end, y, limit, [](auto is) { return is != kBright; });
    const int bright_end = map.skip(bright_start, y, limit, [](auto is) { return is == kBright; });
    if (bright_end == limit || dark_end < cell) return std::nullopt;
    if (std::abs(bright_end - dark_end - cell) > 1) return std::nullopt;
    return dark_end - cell;
}

/// The strip's top edge, given its left edge and one of its rows.
int top_edge(const ClassMap& map, int left, int y, int cell) {
    const auto [low, high] = image::Centre(cell);
    const int highest = std::max(0, y - (cell - 1));
    while (y > highest && map.is_finder(left + low, y - 1, cell) &&
           map.is_finder(left + high, y - 1, cell)) {
        --y;
    }
    return y;
}

/// Whether a whole strip with fixed cells and our magic lies at the lock.
bool is_ours(const image::Image auto& image, StripLock lock) {
    return fixed_cells_match(image, lock) &&
           image::cell_at(image, lock, kFixedCells, 0).r == wire::kMagic;
}

/// A strip, if its first cell holds the pixel (x, y), at which the finder's pattern matches, and
/// the place that the edges give passes `is_locked`.
std::optional<StripLock> try_candidate(const image::Image auto& image, const ClassMap& map, int x,
                                       int y, int cell, const auto& is_locked) {
    FixedCells pixels;
    for (int k = 0; k < kFixedCells; ++k) pixels[k] = image.pixel(x + k * cell, y);
    if (!fixed_cells_plausible(pixels)) return std::nullopt;

    const auto left = left_edge(map, x, y, cell);
    if (!left) return std::nullopt;
    const StripLock lock{*left, top_edge(map, *left, y, cell), cell};
    if (!is_locked(lock)) return std::nullopt;
    return lock;
}

/// Tries the centre of the first cell at every place where a strip of this size would fit. The
/// rest of the strip's width is what keeps the reads to the right of a candidate inside its row.
std::optional<StripLock> search_size(const image::Image auto& image, const ClassMap& map, int cell,
                                     const auto& is_locked) {
    const int centre = image::Centre(cell).high;
    const int last_x = image.view.width - kMainCells * cell + centre;
    const int last_y = image.view.height - cell + centre;
    for (int y = centre; y <= last_y; ++y) {
        for (int first = centre; first <= last_x; first += kLanes) {
            for (Lanes hits = map.finders_from(first, y, cell); hits != 0; hits &= hits - 1) {
                const int x = first + std::countr_zero(hits) / 8;
                if (x > last_x) break;
                if (const auto lock = try_candidate(image, map, x, y, cell, is_locked)) {
                    return lock;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<StripLock> search_sizes(const image::Image auto& image,
                                      std::vector<std::uint8_t>& class_map, const auto& is_locked) {
    const ClassMap map(image, class_map);
    for (int cell = kMinCellPixels; cell <= kMaxCellPixels; ++cell) {
        if (const auto lock = search_size(image, map, cell, is_locked)) return lock;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StripLock> search(const image::SdrImage& image,
                                std::vector<std::uint8_t>& class_map) {
    return search_sizes(image, class_map, [&](StripLock lock) { return is_ours(image, lock); });
}

std::optional<StripLock> search(const HdrView& view, ToneTable& tone,
                                std::vector<std::uint8_t>& class_map) {
    // The white of the image is that of its brightest pixel, which can be brighter than the
    // strip's by far: the strip then reads too dark to be ours, and maybe too dark to be seen.
    // Each place that looks like a strip is therefore also read under the white of its own finder,
    // which the steps after a lock read it by; and the image is searched again at lower whites.
    std::optional<std::uint16_t> own_white;
    const auto is_ours_by_own_white = [&](StripLock lock) {
        const auto white = hdr::white_of_finder(view, lock);
        if (!white || *white == tone.white || !is_ours(hdr::LitImage{view, *white}, lock)) {
            return false;
        }
        own_white = white;
        return true;
    };

    const hdr::HdrImage image{view, tone.srgb};
    auto lock = search_sizes(image, class_map, [&](StripLock at) {
        return is_ours(image, at) || is_ours_by_own_white(at);
    });
    for (int quarters = 1; !lock && quarters <= hdr::dimmings(tone.white); ++quarters) {
        lock = search_sizes(hdr::DimmedImage{view, tone.srgb, quarters}, class_map,
                            is_ours_by_own_white);
    }
    if (own_white) hdr::build_table(tone, *own_white);
    return lock;
}

}  // namespace qvn::strip::decoder
