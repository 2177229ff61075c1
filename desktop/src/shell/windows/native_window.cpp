#include "shell/windows/native_window.h"

#include <bit>

#include "base/system_error.h"

namespace quillvane::shell {
namespace {

constexpr WORD kProgramIconResource = 1;

}  // namespace

NativeWindow::~NativeWindow() {
    if (!handle_) return;
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
}

qvn::Result<void> NativeWindow::create(const std::wstring& class_name, const std::wstring& title,
                                       DWORD style) {
    const HINSTANCE program = GetModuleHandleW(nullptr);
    const WNDCLASSW window_class{
        .lpfnWndProc = procedure,
        .hInstance = program,
        .hIcon = LoadIconW(program, MAKEINTRESOURCEW(kProgramIconResource)),
        .hCursor = LoadCursorW(nullptr, IDC_ARROW),
        .hbrBackground = GetSysColorBrush(COLOR_WINDOW),
        .lpszClassName = class_name.c_str(),
    };
    if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return qvn::last_system_error();
    }

    handle_ = CreateWindowExW(0, class_name.c_str(), title.c_str(), style, 0, 0, 0, 0, nullptr,
                              nullptr, program, nullptr);
    if (!handle_) return qvn::last_system_error();
    SetWindowLongPtrW(handle_, GWLP_USERDATA, std::bit_cast<LONG_PTR>(this));
    return {};
}

// A failure cannot unwind through Windows' own frames, so here it ends the program.
LRESULT NativeWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (auto* const self = std::bit_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        if (message == WM_NCDESTROY) {
            self->handle_ = nullptr;
        } else if (const auto answer = self->on_message(message, wparam, lparam)) {
            return *answer;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace quillvane::shell
