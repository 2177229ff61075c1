#include "shell/windows/instance.h"

#include <array>

#include <lmcons.h>

#include "base/windows/wide.h"
#include "shell/shell.h"

// One named event does both jobs: whoever creates it is the instance, and a later start sets it.

namespace quillvane::shell {
namespace {

using namespace qvn;

std::wstring event_name(std::string_view identifier) {
    std::array<wchar_t, UNLEN + 1> user{};
    DWORD room = user.size();
    GetUserNameW(user.data(), &room);
    return L"Local\\" + windows::widen(identifier) + L"-" + user.data();
}

HANDLE open_event(const std::wstring& name) {
    return CreateEventW(nullptr, FALSE, FALSE, name.c_str());
}

}  // namespace

bool claim_instance(const Settings& settings) {
    const std::wstring name = event_name(settings.identifier);
    // The instance never closes it: the claim goes with the process, however that ends.
    const HANDLE event = open_event(name);
    // An instance that was run as administrator cannot be reached, but it is there.
    if (!event) return GetLastError() != ERROR_ACCESS_DENIED;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;

    // The user has just started this process, so the right to come to the front is ours to give.
    AllowSetForegroundWindow(ASFW_ANY);
    SetEvent(event);
    CloseHandle(event);
    return false;
}

SecondStartWatch::SecondStartWatch(std::string_view identifier, std::function<void()> on_start)
    : on_start_(std::move(on_start)), event_(open_event(event_name(identifier))) {
    const WAITORTIMERCALLBACK forward = [](void* self, BOOLEAN) {
        static_cast<SecondStartWatch*>(self)->on_start_();
    };
    if (event_) {
        RegisterWaitForSingleObject(&wait_, event_.get(), forward, this, INFINITE,
                                    WT_EXECUTEDEFAULT);
    }
}

SecondStartWatch::~SecondStartWatch() {
    // This form waits for a callback that is under way.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
}

}  // namespace quillvane::shell
