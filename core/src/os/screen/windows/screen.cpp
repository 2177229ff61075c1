/*
 * Answers questions about windows with direct Win32 calls and keeps no state between them. A
 * capture takes two steps: output_holding picks the monitor, then duplicate starts on it.
 */
#include "os/screen/screen.h"

#include <windows.h>

#include <bit>

#include "base/windows/wide.h"
#include "os/screen/windows/duplication.h"

namespace qvn::os {
namespace {

class WindowsScreen final : public Screen {
public:
    std::optional<Window> find_window(std::string_view title) override {
        const HWND window = FindWindowW(nullptr, windows::widen(title).c_str());
        RECT client{};
        POINT at{};
        if (!window || !GetClientRect(window, &client) || !ClientToScreen(window, &at)) {
            return std::nullopt;
        }
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
        // With the corner at (100, 50) on the desktop, a width of 800 puts the right edge at 900.
        return Window{std::bit_cast<WindowId>(window),
                      {at.x, at.y, at.x + client.right, at.y + client.bottom}};
    }

    // IsIconic answers false for a handle that no longer names a window.
    bool is_minimised(WindowId window) override { return IsIconic(std::bit_cast<HWND>(window)); }

    Result<std::unique_ptr<Duplication>> open_duplication(const Rect& box,
                                                          CaptureMode mode) override {
        return dxgi::duplicate(TRY(dxgi::output_holding(box)), mode);
    }
};

}  // namespace

std::unique_ptr<Screen> system_screen() {
    return std::make_unique<WindowsScreen>();
}

Result<void> set_dpi_awareness() {
    if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return {};
    return com::last_failure();
}

}  // namespace qvn::os
