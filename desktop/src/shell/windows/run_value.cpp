#include "shell/windows/run_value.h"

#include <array>

#include "base/windows/wide.h"
#include "os/windows/program_file.h"
#include "os/windows/registry.h"

namespace quillvane::shell::run_value {
namespace {

using namespace qvn;

os::RegistryValue command(std::string_view name) {
    return {HKEY_CURRENT_USER, LR"(Software\Microsoft\Windows\CurrentVersion\Run)",
            windows::widen(name)};
}

/// Where Task Manager and Settings keep their own switch for a Run value.
os::RegistryValue approval(std::string_view name) {
    return {HKEY_CURRENT_USER,
            LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)",
            windows::widen(name)};
}

bool switched_off(const os::RegistryValue& value) {
    // The lowest bit of the first byte; the rest says when.
    std::array<BYTE, 12> state{};
    DWORD size = state.size();
    const LSTATUS status = RegGetValueW(value.root, value.key.c_str(), value.name.c_str(),
                                        RRF_RT_REG_BINARY, nullptr, state.data(), &size);
    return status == ERROR_SUCCESS && (state[0] & 1) != 0;
}

}  // namespace

Result<bool> is_enabled(std::string_view name) {
    const auto line = command(name).read();
    if (line) return !switched_off(approval(name));
    if (line.error().not_found()) return false;
    return std::unexpected(line.error());
}

Result<void> enable(std::string_view name, std::string_view argument) {
    // Unquoted, a path with a space in it could start another program.
    TRY(command(name).write(L'"' + TRY(os::program_file()).native() + L"\" " +
                            windows::widen(argument)));
    return approval(name).remove();
}

Result<void> disable(std::string_view name) {
    return command(name).remove();
}

}  // namespace quillvane::shell::run_value
