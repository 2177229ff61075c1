#include "os/process.h"

#include <windows.h>

#include <utility>

#include "base/windows/wide.h"

namespace qvn::os {

std::optional<Path> env_path(const char* name) {
    const std::wstring wide_name = windows::widen(name);
    const DWORD room = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (room == 0) return std::nullopt;
    std::wstring value(room, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), room));
    return value;
}

std::uint32_t process_id() {
    return GetCurrentProcessId();
}

void set_thread_name(const char* name) {
    // Looked up by name: the first releases of Windows 10 lack it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32"), "SetThreadDescription");
    if (!found) return;
    const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found));
    set_description(GetCurrentThread(), windows::widen(name).c_str());
}

void exit_now(int code) {
    // ExitProcess would go on to run the C library's exit handlers, after it has ended the other
    // threads with whatever locks they held.
    TerminateProcess(GetCurrentProcess(), code);
    std::unreachable();
}

}  // namespace qvn::os
