#include <windows.h>

#include "base/scope_exit.h"
#include "base/system_error.h"
#include "base/windows/wide.h"
#include "support/support.h"

namespace qvn::test {
namespace {

/// Wine's Unix name for a path; none on Windows.
std::optional<std::string> unix_name(const Path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name");
    if (!found) return std::nullopt;
    char* const name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found))(path.c_str());
    if (!name) return std::nullopt;
    const ScopeExit release([name] { HeapFree(GetProcessHeap(), 0, name); });
    return name;
}

/// Wine 8 makes neither junctions (FSCTL_SET_REPARSE_POINT is not supported) nor symbolic links
/// (CreateSymbolicLinkW answers success and makes nothing). It does show a Unix link as a reparse
/// point, whose tag it withholds, so one is made by Linux's own `ln`.
void make_unix_link(const Path& target, const Path& link) {
    const auto from = unix_name(target);
    const auto to = unix_name(link);
    if (!from || !to) throw std::runtime_error("no symbolic link could be made");
    std::wstring line = windows::widen(fmt::format(R"(ln -s "{}" "{}")", *from, *to));
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(LR"(Z:\usr\bin\ln)", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
        must(Result<void>(last_system_error()));
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    // A Unix process cannot be waited for.
    if (!eventually([&link] { return fs::kind(link) != fs::Kind::missing; })) {
        throw std::runtime_error("ln made no link");
    }
}

}  // namespace

void make_link(const Path& target, const Path& link) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (fs::is_folder(target)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        must(Result<void>(last_system_error()));
    if (fs::kind(link) == fs::Kind::missing) make_unix_link(target, link);
    if (fs::kind(link) != fs::Kind::link) throw std::runtime_error("no symbolic link was made");
}

}  // namespace qvn::test
