#include "shell/windows/webview2.h"

#include "base/fs.h"
#include "base/system_error.h"
#include "os/windows/com.h"
#include "os/windows/program_file.h"
#include "os/windows/registry.h"

namespace quillvane::shell::webview2 {
namespace {

using namespace qvn;

constexpr auto kRuntimeKey =
    LR"(SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

/// The library stays loaded for good: the runtime's threads outlive every view.
template <class Function>
Result<Function*> load_export(const Path& library, const char* name) {
    const HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
    if (!found) return std::unexpected(last_system_error().error().context("loading {}", library));
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

Result<Path> installed_runtime() {
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const auto folder =
            os::RegistryValue{root, kRuntimeKey, L"EBWebView", KEY_WOW64_32KEY}.read();
        if (!folder) continue;
        Path library = Path(*folder) / LR"(EBWebView\x64\EmbeddedBrowserWebView.dll)";
        if (library.is_absolute() && fs::is_file(library)) return library;
    }
    return fail("the Microsoft Edge WebView2 runtime is not installed");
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

/// What that loader does itself. The export is undocumented.
Result<HRESULT> create_directly(const Path& user_data_folder, EnvironmentCompleted* completed) {
    using Create = HRESULT(bool, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
                           EnvironmentCompleted*);
    constexpr int kInstalledRuntime = 0;
    const Path library = TRY(installed_runtime());
    Create* const create =
        TRY(load_export<Create>(library, "CreateWebViewEnvironmentWithOptionsInternal"));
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
