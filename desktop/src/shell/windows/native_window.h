#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "base/result.h"

namespace quillvane::shell {

/// A top-level window whose messages go to the object that derives from this.
class NativeWindow {
public:
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    /// Null before `create` and once the window is destroyed.
    HWND handle() const { return handle_; }

protected:
    NativeWindow() = default;
    virtual ~NativeWindow();

    /// Makes the window, hidden, at the top left of the primary monitor.
    qvn::Result<void> create(const std::wstring& class_name, const std::wstring& title,
                             DWORD style);

    /// None leaves the message to Windows.
    virtual std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam) = 0;

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM) noexcept;

    HWND handle_ = nullptr;
};

}  // namespace quillvane::shell
