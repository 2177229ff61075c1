#include "os/process_list.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

#include <tlhelp32.h>

#include "base/windows/handle.h"
#include "base/windows/wide.h"

namespace qvn::os {

std::vector<ProcessEntry> list_processes() {
    const auto snapshot = windows::own(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};

    std::vector<ProcessEntry> processes;
    PROCESSENTRY32W entry{.dwSize = sizeof(entry)};
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        const std::size_t length = wcsnlen(entry.szExeFile, std::size(entry.szExeFile));
        processes.push_back({entry.th32ProcessID, windows::narrow({entry.szExeFile, length})});
    }
    return processes;
}

}  // namespace qvn::os
