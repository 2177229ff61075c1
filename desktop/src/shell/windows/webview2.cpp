#include "shell/windows/webview2.h"

#include <fmt/ranges.h>

#include "base/fs.h"
#include "base/log.h"
#include "base/system_error.h"
#include "os/process.h"
#include "os/windows/com.h"
#include "os/windows/program_file.h"
#include "os/windows/registry.h"
#include "shell/webview2_search.h"

namespace quillvane::shell::webview2 {
namespace {

using namespace qvn;

constexpr Logger kLog{"quillvane::pages"};

constexpr auto kRuntimeKey =
    LR"(SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
/// Where the runtime's installer puts it, under the machine's or the user's own programs folder,
/// whether or not the registry names it.
constexpr auto kApplicationFolder = LR"(Microsoft\EdgeWebView\Application)";

/// The library stays loaded for good: the runtime's threads outlive every view.
template <class Function>
Result<Function*> load_export(const Path& library, const char* name) {
    const HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
    if (!found) {
        const Error error = last_system_error().error().context("loading {}", library);
        if (module) FreeLibrary(module);
        return std::unexpected(error);
    }
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

Installs installs() {
    Installs found;
    for (const auto& [root, name] : {std::pair(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"),
                                     std::pair(HKEY_CURRENT_USER, "HKEY_CURRENT_USER")}) {
        const auto folder =
            os::RegistryValue{root, kRuntimeKey, L"EBWebView", KEY_WOW64_32KEY}.read();
        found.registered.push_back(context(folder, "the value EBWebView of {}", name));
    }
    for (const char* variable : {"ProgramFiles(x86)", "LOCALAPPDATA"}) {
        if (const auto programs = os::env_path(variable)) {
            const Path folder = *programs / kApplicationFolder;
            found.standard.emplace_back(folder, fs::list(folder));
        }
    }
    return found;
}

/// The export is undocumented: it is what Microsoft's loader calls.
using CreateInternal = HRESULT(bool, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
                               EnvironmentCompleted*);

/// Each window looks anew, since the runtime may have been installed or updated meanwhile.
Result<CreateInternal*> load_installed_runtime() {
    std::vector<std::string> misses;
    for (const auto& library : plan_search(installs())) {
        if (!library) {
            misses.push_back(library.error().message);
        } else if (!fs::is_file(*library)) {
            misses.push_back(fmt::format("{}: no such file", *library));
        } else if (auto create = load_export<CreateInternal>(
                       *library, "CreateWebViewEnvironmentWithOptionsInternal")) {
            kLog.info("loaded the WebView2 runtime from {}", *library);
            return create;
        } else {
            misses.push_back(create.error().message);
        }
    }
    return fail("the Microsoft Edge WebView2 runtime is not installed: {}",
                fmt::join(misses, "; "));
}

/// The documented way, for a release that ships Microsoft's loader beside the executable.
Result<HRESULT> create_through_loader(const Path& loader, const Path& user_data_folder,
                                      EnvironmentCompleted* completed) {
    using Create = HRESULT(PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown * options,
                           EnvironmentCompleted*);
    Create* const create =
        TRY(load_export<Create>(loader, "CreateCoreWebView2EnvironmentWithOptions"));
    return create(nullptr, user_data_folder.c_str(), nullptr, completed);
}

/// What that loader does itself.
Result<HRESULT> create_directly(const Path& user_data_folder, EnvironmentCompleted* completed) {
    constexpr int kInstalledRuntime = 0;
    CreateInternal* const create = TRY(load_installed_runtime());
    return create(true, kInstalledRuntime, user_data_folder.c_str(), nullptr, completed);
}

}  // namespace

Result<void> create_environment(const Path& user_data_folder, EnvironmentCompleted* completed) {
    const Path loader = TRY(os::program_file()).parent_path() / L"WebView2Loader.dll";
    const HRESULT outcome =
        TRY(fs::is_file(loader) ? create_through_loader(loader, user_data_folder, completed)
                                : create_directly(user_data_folder, completed));
    return context(os::com::check(outcome), "starting the WebView2 runtime");
}

}  // namespace quillvane::shell::webview2
