#include "updater/platform.h"

#include <windows.h>

#include "base/system_error.h"
#include "os/windows/program_file.h"

namespace quillvane::updater {
namespace {

/// The options of desktop/packaging/installer.nsi. In each mode the program comes back afterwards.
const wchar_t* options_for(InstallMode mode) {
    switch (mode) {
    case InstallMode::basic_ui: return L"";
    case InstallMode::quiet: return L"/S /START";
    case InstallMode::passive: return L"/PASSIVE";
    }
    std::unreachable();
}

qvn::Result<void> run_detached(const qvn::Path& installer, InstallMode mode) {
    // Told this program's folder, the installer replaces this very copy, and so waits for its end.
    const auto folder = TRY(qvn::os::program_file()).parent_path();
    auto line = L'"' + installer.native() + L"\" " + options_for(mode) + L" /D=" + folder.native();

    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION started{};
    // It inherits no handle, which could keep the log or a port open after this process has gone.
    if (!CreateProcessW(installer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        installer.parent_path().c_str(), &startup, &started)) {
        return qvn::last_system_error();
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}

}  // namespace

Platform Platform::native() {
    return {.key = "windows-x86_64", .start_installer = run_detached, .leaves_installers = true};
}

}  // namespace quillvane::updater
