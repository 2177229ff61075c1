#include "fake_webview2.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <objbase.h>

// Laid out as plain tables from the runtime's slot numbers and interface ids. It shares no
// declaration with the program, so that a slip in either shows.

namespace quillvane::test {
namespace {

constexpr auto kEnvironmentCompleted = L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}";
constexpr auto kControllerCompleted = L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}";
constexpr auto kNavigationStarting = L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}";
constexpr auto kNewWindowRequested = L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}";
constexpr auto kWebMessageReceived = L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}";

struct Runtime final : FakeRuntime {
    void complete(HRESULT outcome) override;
    bool navigate(const wchar_t* address) override;
    bool open_window(const wchar_t* address) override;
    void post_message(const wchar_t* text) override;

    IUnknown* waiting = nullptr;
    IUnknown* on_navigation = nullptr;
    IUnknown* on_new_window = nullptr;
    IUnknown* on_message = nullptr;
    const wchar_t* event_text = nullptr;
    bool event_refused = false;
} runtime;

struct Slot {
    template <class Method>
    Slot(std::size_t number, Method lambda)
        : index(number), method(reinterpret_cast<void*>(+lambda)) {}

    std::size_t index;
    void* method;
};

class Object {
public:
    Object(std::initializer_list<Slot> slots) {
        table_ = methods_.data();
        methods_.fill(Slot(0, [] { return ++runtime.faults, E_NOTIMPL; }).method);
        methods_[1] = Slot(1, [] { return ++runtime.references; }).method;
        methods_[2] = Slot(2, [] { return --runtime.references; }).method;
        for (const Slot& slot : slots) methods_[slot.index] = slot.method;
    }

private:
    void** table_;  ///< First, where a caller looks for it.
    std::array<void*, 64> methods_;
};

template <class Field, class Value>
HRESULT set(Field& field, Value value) {
    field = value;
    return S_OK;
}

HRESULT keep(IUnknown*& kept, IUnknown* handler, const wchar_t* interface_id) {
    IID id{};
    IIDFromString(interface_id, &id);
    const HRESULT found = handler->QueryInterface(id, reinterpret_cast<void**>(&kept));
    if (FAILED(found)) ++runtime.faults;
    return found;
}

HRESULT add(IUnknown*& kept, IUnknown* handler, const wchar_t* interface_id, std::int64_t* token) {
    *token = 1;
    return keep(kept, handler, interface_id);
}

template <class First>
void invoke(IUnknown* handler, First first, Object* second) {
    using Invoke = HRESULT (*)(IUnknown*, First, Object*);
    (*reinterpret_cast<Invoke**>(handler))[3](handler, first, second);
}

HRESULT close() {
    for (IUnknown** kept : {&runtime.on_navigation, &runtime.on_new_window, &runtime.on_message}) {
        if (*kept) std::exchange(*kept, nullptr)->Release();
    }
    return set(runtime.closed, true);
}

const auto get_text = [](Object*, LPWSTR* text) {
    const std::size_t bytes = (wcslen(runtime.event_text) + 1) * sizeof(wchar_t);
    *text = static_cast<LPWSTR>(std::memcpy(CoTaskMemAlloc(bytes), runtime.event_text, bytes));
    return S_OK;
};
const auto put_refused = [](Object*, BOOL refused) { return set(runtime.event_refused, refused); };

Object navigation_arguments{{3, get_text}, {8, put_refused}};
Object new_window_arguments{{3, get_text}, {6, put_refused}};
Object message_arguments{{5, get_text}};

Object view{
    {5, [](Object*, PCWSTR to) { return runtime.navigate(to) ? set(runtime.page, to) : S_OK; }},
    {7,
     [](Object*, IUnknown* handler, std::int64_t* token) {
         return add(runtime.on_navigation, handler, kNavigationStarting, token);
     }},
    {33, [](Object*, PCWSTR text) { return runtime.answers.emplace_back(text), S_OK; }},
    {34,
     [](Object*, IUnknown* handler, std::int64_t* token) {
         return add(runtime.on_message, handler, kWebMessageReceived, token);
     }},
    {44,
     [](Object*, IUnknown* handler, std::int64_t* token) {
         return add(runtime.on_new_window, handler, kNewWindowRequested, token);
     }},
};

Object controller{
    {4, [](Object*, BOOL visible) { return set(runtime.visible, visible); }},
    {6, [](Object*, RECT bounds) { return set(runtime.bounds, bounds); }},
    {12, [](Object*, int reason) { return runtime.focus_moves += reason == 0, S_OK; }},
    {23, [](Object*) { return ++runtime.position_changes, S_OK; }},
    {24, [](Object*) { return close(); }},
    {25, [](Object*, Object** made) { return ++runtime.references, set(*made, &view); }},
};

Object environment{
    {3,
     [](Object*, HWND parent, IUnknown* handler) {
         runtime.parent = parent;
         return keep(runtime.waiting, handler, kControllerCompleted);
     }},
};

/// Whether the program let the event take its course.
bool raise(IUnknown* handler, Object& arguments, const wchar_t* text) {
    runtime.event_text = text;
    runtime.event_refused = false;
    if (handler) {
        invoke(handler, &view, &arguments);
    } else {
        ++runtime.faults;
    }
    return !runtime.event_refused;
}

void Runtime::complete(HRESULT outcome) {
    IUnknown* const handler = std::exchange(waiting, nullptr);
    if (!handler) return void(++faults);
    invoke(handler, outcome, FAILED(outcome) ? nullptr : parent ? &controller : &environment);
    handler->Release();
}

bool Runtime::navigate(const wchar_t* address) {
    return raise(on_navigation, navigation_arguments, address);
}

bool Runtime::open_window(const wchar_t* address) {
    return raise(on_new_window, new_window_arguments, address);
}

void Runtime::post_message(const wchar_t* text) {
    raise(on_message, message_arguments, text);
}

}  // namespace

extern "C" __declspec(dllexport) FakeRuntime* fake_runtime() {
    runtime = Runtime();
    return &runtime;
}

extern "C" __declspec(dllexport) HRESULT CreateWebViewEnvironmentWithOptionsInternal(
    bool flag, int runtime_kind, PCWSTR user_data_folder, IUnknown*, IUnknown* handler) {
    if (!flag || runtime_kind != 0) return E_INVALIDARG;
    runtime.user_data_folder = user_data_folder;
    runtime.parent = nullptr;
    return keep(runtime.waiting, handler, kEnvironmentCompleted);
}

}  // namespace quillvane::test
