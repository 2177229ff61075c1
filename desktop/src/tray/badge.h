#pragma once

#include <cstdint>
#include <vector>

#include "manifest/icon.h"

namespace quillvane::tray {

/// The pixels of `icon`, with an outlined red dot over its bottom right corner.
std::vector<std::uint8_t> with_badge(const manifest::RgbaIcon& icon);

}  // namespace quillvane::tray
