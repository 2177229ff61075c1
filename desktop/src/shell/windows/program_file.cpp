#include "shell/windows/program_file.h"

#include <windows.h>

#include "base/system_error.h"

namespace quillvane::shell {

qvn::Result<qvn::Path> program_file() {
    constexpr DWORD kLongestPath = 32'768;
    std::wstring path(kLongestPath, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), kLongestPath);
    if (length == 0) return qvn::last_system_error();
    return path.substr(0, length);
}

}  // namespace quillvane::shell
