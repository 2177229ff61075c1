#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <unknwn.h>
#include <wrl/client.h>

#include "base/path.h"
#include "base/result.h"

/// As much of the WebView2 runtime's binary interface as the window needs. Everything here happens
/// on one thread, which is in a single-threaded apartment and pumps messages.
namespace quillvane::shell::webview2 {

using Microsoft::WRL::ComPtr;

/// An object of the runtime's. Its methods are called by their slots in its table, which spares us
/// declaring the many that we never call.
class Object {
public:
    ULONG AddRef() { return call<1>(); }
    ULONG Release() { return call<2>(); }

protected:
    ~Object() = default;

    template <std::size_t kSlot, class... Args>
    HRESULT call(Args... args) {
        using Method = HRESULT(STDMETHODCALLTYPE*)(Object*, Args...);
        return (*reinterpret_cast<const Method* const*>(this))[kSlot](this, args...);
    }
};

/// An object of ours that the runtime calls. What it is called with is borrowed.
template <GUID kId, class First, class Second>
class Handler final : public IUnknown {
public:
    using Callback = std::function<void(First, Second)>;

    static ComPtr<Handler> make(Callback callback) { return new Handler(std::move(callback)); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** found) override {
        *found = id == kId || id == IID_IUnknown ? this : nullptr;
        if (!*found) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Slot 3: this must stay the only virtual function that the class adds.
    virtual HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) noexcept {
        // The callback may close the view, and the runtime then lets go of this object.
        const ComPtr<Handler> alive(this);
        callback_(first, second);
        return S_OK;
    }

private:
    explicit Handler(Callback callback) : callback_(std::move(callback)) {}

    std::atomic<ULONG> references_ = 0;
    Callback callback_;
};

// Texts that come out are freed with CoTaskMemFree.

struct NavigationStartingArgs : Object {
    HRESULT get_Uri(LPWSTR* uri) { return call<3>(uri); }
    HRESULT put_Cancel(BOOL cancel) { return call<8>(cancel); }
};

struct NewWindowRequestedArgs : Object {
    HRESULT get_Uri(LPWSTR* uri) { return call<3>(uri); }
    HRESULT put_Handled(BOOL handled) { return call<6>(handled); }
};

struct WebMessageReceivedArgs : Object {
    HRESULT TryGetWebMessageAsString(LPWSTR* message) { return call<5>(message); }
};

struct View;
struct Controller;
struct Environment;

using EnvironmentCompleted =
    Handler<GUID{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}},
            HRESULT, Environment*>;
using ControllerCompleted =
    Handler<GUID{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}},
            HRESULT, Controller*>;
using NavigationStarting =
    Handler<GUID{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}},
            View*, NavigationStartingArgs*>;
using NewWindowRequested =
    Handler<GUID{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}},
            View*, NewWindowRequestedArgs*>;
using WebMessageReceived =
    Handler<GUID{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}},
            View*, WebMessageReceivedArgs*>;

struct View : Object {
    HRESULT Navigate(PCWSTR uri) { return call<5>(uri); }
    HRESULT add_NavigationStarting(NavigationStarting* handler) { return add<7>(handler); }
    HRESULT PostWebMessageAsString(PCWSTR message) { return call<33>(message); }
    HRESULT add_WebMessageReceived(WebMessageReceived* handler) { return add<34>(handler); }
    HRESULT add_NewWindowRequested(NewWindowRequested* handler) { return add<44>(handler); }

private:
    /// The token is dropped: closing the controller removes every handler.
    template <std::size_t kSlot>
    HRESULT add(IUnknown* handler) {
        std::int64_t token = 0;
        return call<kSlot>(handler, &token);
    }
};

struct Controller : Object {
    static constexpr int kProgrammaticFocus = 0;

    HRESULT put_IsVisible(BOOL visible) { return call<4>(visible); }
    HRESULT put_Bounds(RECT bounds) { return call<6>(bounds); }
    HRESULT MoveFocus(int reason) { return call<12>(reason); }
    HRESULT NotifyParentWindowPositionChanged() { return call<23>(); }
    HRESULT Close() { return call<24>(); }
    HRESULT get_CoreWebView2(View** view) { return call<25>(view); }
};

struct Environment : Object {
    HRESULT CreateCoreWebView2Controller(HWND parent, ControllerCompleted* handler) {
        return call<3>(parent, handler);
    }
};

/// Finds the installed runtime and has it make an environment, which `completed` gets later.
qvn::Result<void> create_environment(const qvn::Path& user_data_folder,
                                     EnvironmentCompleted* completed);

}  // namespace quillvane::shell::webview2
