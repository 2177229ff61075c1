#include "shell/windows/main_window.h"

#include <algorithm>
#include <bit>

#include "base/fs.h"
#include "base/windows/wide.h"
#include "os/process.h"

namespace quillvane::shell {
namespace {

using namespace qvn;

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

/// Left to itself the runtime would keep its data beside the executable.
Path user_data_folder(std::string_view identifier) {
    return os::env_path("LOCALAPPDATA").value_or(fs::temporary_folder()) /
           path_from_text(identifier);
}

void move_window(HWND window, const RECT& to) {
    SetWindowPos(window, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Result<void> MainWindow::open(WindowOptions options) {
    icon_ = TRY(make_icon(options.icon));
    min_inner_size_ = options.min_inner_size;
    TRY(create(windows::widen(identifier_ + ".main"), windows::widen(options.title), kStyle));
    open_ = true;
    SendMessageW(handle(), WM_SETICON, ICON_SMALL, std::bit_cast<LPARAM>(icon_.get()));
    centre(options.inner_size);

    const auto view = view_ = std::make_shared<WebView>(handle(), std::move(options));
    // Shown only after this, so that no empty frame flashes up where there is no runtime.
    auto started = view->start(user_data_folder(identifier_));
    if (started) {
        ShowWindow(handle(), SW_SHOW);
    } else {
        close();
    }
    return started;
}

void MainWindow::raise() {
    if (!handle()) return;
    ShowWindow(handle(), IsIconic(handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(handle());
}

void MainWindow::close() {
    if (handle()) DestroyWindow(handle());
}

std::optional<LRESULT> MainWindow::on_message(UINT message, WPARAM, LPARAM lparam) {
    // A share of its own: a call into the runtime may pump the message that closes the window.
    const auto view = view_;
    switch (message) {
    case WM_GETMINMAXINFO: {
        const SIZE least = outer_size(min_inner_size_);
        std::bit_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {least.cx, least.cy};
        return 0;
    }
    case WM_DPICHANGED: move_window(handle(), *std::bit_cast<const RECT*>(lparam)); return 0;
    case WM_SIZE:
        if (view) view->fit_parent();
        return 0;
    case WM_MOVE:
        if (view) view->parent_moved();
        return 0;
    case WM_SETFOCUS:
        if (view) view->focus();
        return 0;
    case WM_DESTROY:
        open_ = false;
        view_ = nullptr;
        if (view) view->close();
        return 0;
    default: return std::nullopt;
    }
}

SIZE MainWindow::outer_size(Size inner) const {
    const UINT dpi = GetDpiForWindow(handle());
    RECT frame{.right = MulDiv(inner.width, dpi, USER_DEFAULT_SCREEN_DPI),
               .bottom = MulDiv(inner.height, dpi, USER_DEFAULT_SCREEN_DPI)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void MainWindow::centre(Size inner) {
    MONITORINFO monitor{.cbSize = sizeof(MONITORINFO)};
    GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& room = monitor.rcWork;

    // On a small screen at a large scale the title bar would otherwise lie above the top edge.
    const SIZE wanted = outer_size(inner);
    const LONG width = std::min(wanted.cx, room.right - room.left);
    const LONG height = std::min(wanted.cy, room.bottom - room.top);
    const LONG left = (room.left + room.right - width) / 2;
    const LONG top = (room.top + room.bottom - height) / 2;
    move_window(handle(), {left, top, left + width, top + height});
}

}  // namespace quillvane::shell
