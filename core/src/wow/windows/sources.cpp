/*
 * Collects the Windows hints: registry values, the roots of fixed drives and the bytes of the
 * product database. `gather_sources` asks for each in turn, and a lookup that fails leaves its own
 * part empty without stopping the others. Text is widened for the system calls and narrowed again
 * for the callers.
 */
#include "wow/sources.h"

#include <windows.h>

#include <utility>

#include "base/fs.h"
#include "base/text.h"
#include "base/windows/wide.h"
#include "os/windows/registry.h"

namespace qvn::wow::install {
namespace {

constexpr auto kProductDb = LR"(C:\ProgramData\Battle.net\Agent\product.db)";
constexpr auto kGameKey = LR"(SOFTWARE\Blizzard Entertainment\World of Warcraft)";
constexpr auto kGameKey32 = LR"(SOFTWARE\WOW6432Node\Blizzard Entertainment\World of Warcraft)";

constexpr std::size_t kMaxRegistryPathUnits = 1024;  // with the terminator
constexpr int kDriveLetters = 26;

std::optional<Path> registry_install_path(HKEY hive, const wchar_t* key) {
    const auto units = os::RegistryValue{hive, key, L"InstallPath"}.read();
    // At most 1023 units pass, which leaves one for the terminator. A longer value is dropped
    // whole, since a shortened path would name another folder.
    if (!units || units->size() >= kMaxRegistryPathUnits) return std::nullopt;

    const std::string value = windows::narrow(*units);
    const std::string_view path = text::trim(value);
    if (path.empty()) return std::nullopt;
    return path_from_text(path);
}

std::vector<Path> registry_paths() {
    std::vector<Path> paths;
    // Keys that name the same folder give it more than once here; `candidate_roots` later keeps
    // the first.
    for (const auto& [hive, key] :
         {std::pair{HKEY_LOCAL_MACHINE, kGameKey32}, std::pair{HKEY_LOCAL_MACHINE, kGameKey},
          std::pair{HKEY_CURRENT_USER, kGameKey}}) {
        if (auto path = registry_install_path(hive, key)) paths.push_back(*std::move(path));
    }
    return paths;
}

std::optional<std::string> fixed_drive_root(int index) {
    // Index 2 gives "C:\". `GetDriveTypeW` needs the backslash at the end.
    std::string root = fmt::format("{:c}:\\", 'A' + index);
    if (GetDriveTypeW(windows::widen(root).c_str()) != DRIVE_FIXED) return std::nullopt;
    return root;
}

std::vector<std::string> fixed_drives() {
    std::vector<std::string> roots;
    const DWORD present = GetLogicalDrives();
    for (int index = 0; index < kDriveLetters; ++index) {
        // Bit 0 stands for A, so a mask of 0b1100 means C and D. When `GetLogicalDrives` fails it
        // returns 0, and the list stays empty.
        if ((present >> index & 1) == 0) continue;
        if (auto root = fixed_drive_root(index)) roots.push_back(*std::move(root));
    }
    return roots;
}

}  // namespace

Sources gather_sources(std::optional<Path> configured_root) {
    Sources sources{.configured_root = std::move(configured_root),
                    .registry_paths = registry_paths(),
                    .fixed_drives = fixed_drives()};
    if (auto bytes = fs::read_file(kProductDb)) sources.product_db = *std::move(bytes);
    return sources;
}

std::string fold_path_case(std::string_view path) {
    std::wstring units = windows::widen(path);
    // Works in place on a counted buffer, so the length stays the same and no terminator is
    // needed.
    CharLowerBuffW(units.data(), static_cast<DWORD>(units.size()));
    return windows::narrow(units);
}

}  // namespace qvn::wow::install
