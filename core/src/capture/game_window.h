#pragma once

#include <optional>

#include "os/screen/screen.h"

namespace qvn::capture {

/// Where to look for the strip; the fields are those of `CaptureSettings`.
struct WindowLookup {
    std::optional<os::WindowId> window;
    os::Rect search_box;
    os::Rect bounds;

    bool operator==(const WindowLookup&) const = default;
};

/// The top-left corner of the game's window. Without such a window, or with an empty one, it is
/// `search_rect`, and failing that the corner of the primary monitor.
WindowLookup find_game_window(os::Screen& screen, const std::optional<os::Rect>& search_rect);

}  // namespace qvn::capture
