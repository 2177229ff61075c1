#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "strip/hdr.h"
#include "strip/image.h"

namespace qvn::strip::decoder {

/// Finds our main strip anywhere in the image; strips with another magic are passed over. Of
/// several, the one with the smallest cells wins, then the topmost, then the leftmost.
/// `class_map` is scratch space, handed in so that searches do not allocate.
std::optional<StripLock> search(const image::SdrImage& image, std::vector<std::uint8_t>& class_map);

/// The same through the tone table, which it rebuilds, in place, for the white of a strip that it
/// finds by that strip's own white.
std::optional<StripLock> search(const HdrView& view, ToneTable& tone,
                                std::vector<std::uint8_t>& class_map);

}  // namespace qvn::strip::decoder
