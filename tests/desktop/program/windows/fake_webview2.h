#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quillvane::test {

/// The test's side of a DLL that stands in for the WebView2 runtime. Its export "fake_runtime"
/// gives a fresh one.
struct FakeRuntime {
    /// Answers the creation that waits for an answer.
    virtual void complete(HRESULT outcome) = 0;

    // What a page does.
    virtual bool navigate(const wchar_t* address) = 0;     ///< Whether it was let through.
    virtual bool open_window(const wchar_t* address) = 0;  ///< Whether a window would open.
    virtual void post_message(const wchar_t* text) = 0;

    // What the program did.
    std::wstring user_data_folder;
    HWND parent = nullptr;
    std::wstring page;
    std::vector<std::wstring> answers;
    RECT bounds{};
    bool visible = false;
    bool closed = false;
    int focus_moves = 0;
    int position_changes = 0;
    int references = 0;  ///< That it holds to the runtime's objects.
    int faults = 0;      ///< Calls to a wrong slot, and handlers that deny their interface.

protected:
    ~FakeRuntime() = default;
};

}  // namespace quillvane::test
