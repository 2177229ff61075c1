#pragma once

#include <cstdint>
#include <optional>

#include "base/time.h"
#include "os/screen/screen.h"

namespace qvn::capture {

/// Where a capture session looks, and how often.
struct CaptureSettings {
    std::optional<os::WindowId> window;  ///< The game's, when it was found.
    os::Rect search_box;                 ///< Where the strip is searched for.
    os::Rect bounds;                     ///< How far the bulk rows may reach beyond that.

    std::uint32_t found_fps = 25;  ///< The addon repaints ten times a second.
    std::uint32_t search_fps = 4;
    std::uint32_t minimised_fps = 1;
    Duration linger = 2s;     ///< How long the found rate outlasts the strip.
    std::int32_t margin = 2;  ///< Pixels copied on each side of the strip.
    os::CaptureMode mode = os::CaptureMode::Auto;
};

}  // namespace qvn::capture
