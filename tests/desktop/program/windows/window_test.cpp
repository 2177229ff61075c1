/*
 * Drives the program's main window on real Win32 windows while a DLL plays the web view runtime.
 * The program finds that DLL through a registry value or a standard folder. A test then answers
 * each pending creation with complete, acts as the page through navigate, open_window and
 * post_message, and reads what the program did from the fields of the same object. The fixture
 * redirects the registry and the environment before a window is shown, so a runtime installed on
 * the machine plays no part.
 */
#include <windows.h>

#include "base/system_error.h"
#include "base/windows/wide.h"
#include "desktop/program/fixture.h"
#include "desktop/program/windows/fake_webview2.h"
#include "desktop/shell/windows/scratch_registry.h"
#include "os/windows/program_file.h"
#include "os/windows/registry.h"
#include "pages.h"

namespace quillvane::test {
namespace {

constexpr auto kPage = L"http://127.0.0.1:4321/";
constexpr auto kLibrary = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr auto kApplicationFolder = L"Microsoft\\EdgeWebView\\Application";

/// The real window and the real rules, over a fake runtime that is found as the real one is.
class Window : public DesktopTest {
protected:
    Window() : DesktopTest(must(shell::build({.identifier = "quillvane.window-test"}))) {
        // The members below are built before this body runs, so the write lands in the scratch key
        // and not in the user's own registry.
        must(installation.write(runtime_folder));
        desktop.port = 4321;
    }

    void TearDown() override {
        // An open window still holds the runtime's objects, so the count of references means
        // something only after this.
        desktop.shell.close_window();
        EXPECT_EQ(web.references, 0);
        EXPECT_EQ(web.faults, 0);
    }

    // Loading the same path twice gives the one module in the process, so the program later meets
    // the object that is returned here. Each call makes a fresh runtime, so a test calls this
    // before it shows the window.
    static FakeRuntime& load_runtime(const Path& version_folder) {
        const Path file = version_folder / kLibrary;
        const FARPROC found = GetProcAddress(LoadLibraryW(file.c_str()), "fake_runtime");
        return *reinterpret_cast<FakeRuntime* (*)()>(reinterpret_cast<void*>(found))();
    }

    /// Puts a runtime where its own installer would, under `programs`, with no registry value.
    /// It is a copy of the fake runtime, or a file that is no library at all.
    Path put_version(const Path& programs, std::wstring_view version, bool usable) const {
        const Path version_folder = programs / kApplicationFolder / version;
        const Path library = version_folder / kLibrary;
        must(fs::create_folders(library.parent_path()));
        if (usable) {
            // A DLL at another path is a module of its own, so the copy's runtime shares nothing
            // with `web`.
            CopyFileW((runtime_folder / kLibrary).c_str(), library.c_str(), FALSE);
        } else {
            // Starts like a Windows image but ends within its header, so that loading it gives
            // ERROR_BAD_EXE_FORMAT.
            must(fs::write_file(library, "MZ, but no more"));
        }
        return version_folder;
    }

    // WebView2 is created in two steps, the environment and then the controller, and each waits
    // for its own answer.
    void open_fully() {
        pages::show_main(desktop);
        web.complete(S_OK);
        web.complete(S_OK);
    }

    static HWND window() { return FindWindowW(L"quillvane.window-test.main", L"quillvane"); }

    static void pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    // Order matters from here on: the roots are redirected before `installation` is written and
    // restored after the members below are gone, and `web` needs `runtime_folder`.
    const ScratchRegistry user{HKEY_CURRENT_USER};
    const ScratchRegistry machine{HKEY_LOCAL_MACHINE};
    // The standard folders, empty unless a test puts a runtime there.
    const Path machine_programs = folder / "programs";
    const Path user_programs = folder / "local";
    const ScopedEnv machine_programs_variable{"ProgramFiles(x86)", path_text(machine_programs)};
    const ScopedEnv user_programs_variable{"LOCALAPPDATA", path_text(user_programs)};
    const Path runtime_folder = must(os::program_file()).parent_path() / L"runtime";
    // The scratch machine root is empty, so the search passes it and takes the runtime from this
    // value.
    const os::RegistryValue installation{
        HKEY_CURRENT_USER,
        LR"(SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})",
        L"EBWebView"};
    FakeRuntime& web = load_runtime(runtime_folder);
};

TEST_F(Window, LoadsThePageIntoAViewThatFollowsItsFrame) {
    open_fully();
    EXPECT_EQ(web.page, kPage);
    EXPECT_EQ(web.parent, window());
    EXPECT_TRUE(web.user_data_folder.ends_with(L"\\quillvane.window-test"));
    EXPECT_TRUE(web.visible);
    EXPECT_EQ(std::pair(web.bounds.right, web.bounds.bottom), std::pair(520L, 720L));

    SetWindowPos(window(), nullptr, 10, 10, 100, 100, SWP_NOZORDER);
    // The 100 by 100 asked for is below the window's least size, so the view stops at 420 by 520.
    EXPECT_EQ(std::pair(web.bounds.right, web.bounds.bottom), std::pair(420L, 520L));
    EXPECT_GT(web.position_changes, 0);

    ShowWindow(window(), SW_MINIMIZE);
    EXPECT_FALSE(web.visible);
    pages::show_main(desktop);
    EXPECT_TRUE(web.visible);
    EXPECT_GT(web.focus_moves, 0);

    SendMessageW(window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(web.closed);
    EXPECT_FALSE(desktop.shell.has_window());

    // Cleared so that the last check proves a second load and not the first one's trace.
    web.page.clear();
    open_fully();
    EXPECT_EQ(web.page, kPage);
}

TEST_F(Window, AForeignAddressGoesToTheBrowserAndACommandIsRefused) {
    const ScratchRegistry classes(HKEY_CLASSES_ROOT);
    const Path visited = folder / "visited";
    must(os::RegistryValue{HKEY_CLASSES_ROOT, L"https", L"URL Protocol"}.write(L""));
    // Plays the default browser: the command appends the address it is given to a file.
    must(os::RegistryValue{HKEY_CLASSES_ROOT, LR"(https\shell\open\command)", L""}.write(
        L"cmd.exe /c echo %1>>\"" + visited.native() + L"\""));
    const auto browser_got = [&](std::string_view address) {
        // The command runs in a process of its own, so the file may not exist yet and counts as
        // empty until it does.
        return eventually([&] { return fs::read_file(visited).value_or("").contains(address); });
    };
    open_fully();

    EXPECT_TRUE(web.navigate(L"http://127.0.0.1:4321/app.css"));
    EXPECT_FALSE(web.navigate(L"https://example.test/link"));
    EXPECT_TRUE(browser_got("https://example.test/link"));
    EXPECT_FALSE(web.open_window(L"https://example.test/pair"));
    EXPECT_TRUE(browser_got("https://example.test/pair"));

    web.post_message(L"enable");
    EXPECT_THAT(web.answers, ElementsAre(L"Command enable not allowed by ACL"));
}

TEST_F(Window, MayBeClosedAtEitherStepOfItsCreation) {
    pages::show_main(desktop);
    SendMessageW(window(), WM_CLOSE, 0, 0);
    web.complete(S_OK);
    // The late answer finds no window, so no view is asked for and no parent is ever passed.
    EXPECT_EQ(web.parent, nullptr);

    pages::show_main(desktop);
    web.complete(S_OK);
    SendMessageW(window(), WM_CLOSE, 0, 0);
    web.complete(S_OK);
    // Here the view was already on its way when the window closed, so it is closed on arrival and
    // gets no page.
    EXPECT_TRUE(web.closed);
    EXPECT_EQ(web.page, L"");
    EXPECT_THAT(log.text(), Not(HasSubstr("couldn't")));
}

TEST_F(Window, OpensFromAStandardFolderTheHighestVersionThatLoads) {
    must(installation.remove());
    put_version(user_programs, L"121.0.0.1", false);
    const Path loaded = put_version(user_programs, L"120.0.2210.91", true);
    put_version(user_programs, L"99.0.0.1", true);
    FakeRuntime& copy = load_runtime(loaded);

    pages::show_main(desktop);
    copy.complete(S_OK);
    copy.complete(S_OK);
    EXPECT_EQ(copy.page, kPage);
    EXPECT_EQ(web.page, L"");
    EXPECT_THAT(log.text(),
                HasSubstr(fmt::format("loaded the WebView2 runtime from {}", loaded / kLibrary)));
    // TearDown checks only `web`, so the copy's counts are checked here, again after the window
    // has closed.
    desktop.shell.close_window();
    EXPECT_EQ(copy.references, 0);
    EXPECT_EQ(copy.faults, 0);
}

TEST_F(Window, TheLogSaysWhyItDidNotOpen) {
    pages::show_main(desktop);
    web.complete(S_OK);
    web.complete(E_FAIL);
    // Handles whatever the failure left in this thread's queue before the results are checked.
    pump();
    EXPECT_THAT(log.text(), HasSubstr("couldn't open the window: creating the web view: "));
    EXPECT_EQ(window(), nullptr);

    must(installation.remove());
    const Path unusable = put_version(machine_programs, L"120.0.2210.91", false);
    pages::show_main(desktop);
    EXPECT_FALSE(desktop.shell.has_window());
    const auto because = [](int code) { return system_error(code).message; };
    // The reasons stand in the order of the search: both registry values, then both folders. The
    // second folder was never made, hence its path error.
    EXPECT_THAT(
        log.text(),
        HasSubstr(fmt::format(
            "couldn't open the window: the Microsoft Edge WebView2 runtime is not "
            "installed: the value EBWebView of HKEY_LOCAL_MACHINE: {0}; "
            "the value EBWebView of HKEY_CURRENT_USER: {0}; loading {1}: {2}; {3}: {4}\n",
            because(ERROR_FILE_NOT_FOUND), unusable / kLibrary, because(ERROR_BAD_EXE_FORMAT),
            user_programs / kApplicationFolder, because(ERROR_PATH_NOT_FOUND))));
}

}  // namespace
}  // namespace quillvane::test
