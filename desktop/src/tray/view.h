#pragma once

#include <optional>
#include <string>

namespace quillvane {
struct Desktop;
}

namespace quillvane::tray {

/// Everything that the tray displays.
struct View {
    std::string status;
    std::optional<std::string> update;  ///< The version that can be installed.
    bool autostart = false;
    bool attention = false;  ///< The icon carries the badge.

    bool operator==(const View&) const = default;
};

/// The view that the tray shows; none until it is created.
using Shown = std::optional<View>;

/// For the main thread.
View current_view(const Desktop& desktop);

}  // namespace quillvane::tray
