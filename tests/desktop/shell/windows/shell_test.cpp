/*
 * Checks the shell against the real taskbar, menus and message loop. Tests find its windows by
 * class name and send them what the taskbar, a keyboard or the end of a session would. Since run
 * blocks until exit is called and then returns the code given to exit, steps that need the loop
 * are queued with post beforehand.
 */
#include "shell/shell.h"

#include <windows.h>

#include <array>
#include <thread>

#include <shellapi.h>

#include "base/windows/wide.h"
#include "desktop/shell/windows/scratch_registry.h"
#include "os/windows/program_file.h"
#include "os/windows/registry.h"
#include "shell/windows/labels.h"
#include "support/support.h"

namespace quillvane::shell {
namespace {

using namespace qvn;
using qvn::test::must;
using testing::ElementsAre;

class WindowsShell : public testing::Test {
protected:
    HWND tray_window() const { return FindWindowW(L"quillvane.shell-test.tray", nullptr); }

    /// Only an icon that the taskbar has can be changed.
    bool taskbar_has_icon(HWND owner) const {
        // The taskbar knows an icon by its window and number, so 1 must be the number that the
        // shell uses. No flag is set, so the call changes nothing and only tells whether the icon
        // is there.
        NOTIFYICONDATAW icon{.cbSize = sizeof(icon), .hWnd = owner, .uID = 1};
        return Shell_NotifyIconW(NIM_MODIFY, &icon);
    }

    const Settings settings{"quillvane.shell-test", "quillvane", "--autostart"};
    // Declared after `settings`, which build reads.
    const std::unique_ptr<Shell> shell = must(build(settings));
};

/// The entries of the menu that is up, as "label", "(disabled)", "[ticked]" or "-".
std::vector<std::string> open_menu() {
    // #32768 is the system's window class for menus that are up, and MN_GETHMENU asks such a
    // window for its menu.
    const auto menu =
        reinterpret_cast<HMENU>(SendMessageW(FindWindowW(L"#32768", nullptr), MN_GETHMENU, 0, 0));
    std::vector<std::string> entries;
    for (int at = 0; at < GetMenuItemCount(menu); ++at) {
        std::array<wchar_t, 64> text{};
        GetMenuStringW(menu, at, text.data(), text.size(), MF_BYPOSITION);
        const std::string label = windows::narrow(text.data());
        const UINT state = GetMenuState(menu, at, MF_BYPOSITION);
        // The first match wins, so an entry both disabled and ticked would read as disabled.
        entries.push_back(state & MF_SEPARATOR ? "-"
                          : state & MF_GRAYED  ? "(" + label + ")"
                          : state & MF_CHECKED ? "[" + label + "]"
                                               : label);
    }
    return entries;
}

TEST_F(WindowsShell, APickNamesTheItemThatWasShownEvenIfTheMenuIsReplacedMeanwhile) {
    std::string picked;
    must(shell->create_tray({
        .menu = {MenuItem{"status", "R&D\tlive", false}, Separator{},
                 MenuItem{"login", "Launch…", true, true}, MenuItem{"quit", "Quit"}},
        .icon = manifest::coin_icon(),
        .on_menu_event =
            [&](std::string_view id) {
                picked = id;
                shell->exit(7);
            },
    }));
    const HWND owner = tray_window();

    // What the taskbar sends for a right click at 300, 300. It is posted, as the menu can open
    // only once the loop runs.
    PostMessageW(owner, WM_APP, MAKEWPARAM(300, 300), WM_CONTEXTMENU);
    // An open menu runs a message loop of its own, and this step is handled there, while the menu
    // is still up.
    shell->post([&] {
        // The ampersand is doubled because a single one would underline the next letter, and the
        // tab is now a space because it would start the shortcut column.
        EXPECT_THAT(open_menu(), ElementsAre("(R&&D live)", "-", "[Launch…]", "Quit"));
        shell->set_tray_menu({MenuItem{"other", "Other"}});
        // End moves to the last entry of the menu on screen and Return picks it. That must give
        // "quit", although the new menu holds only "other".
        PostMessageW(owner, WM_KEYDOWN, VK_END, 0);
        PostMessageW(owner, WM_KEYDOWN, VK_RETURN, 0);
    });

    EXPECT_EQ(shell->run({}), 7);
    EXPECT_EQ(picked, "quit");
    EXPECT_FALSE(taskbar_has_icon(owner));
}

TEST_F(WindowsShell, TheIconReturnsWithANewTaskbar) {
    must(shell->create_tray({.tooltip = "quillvane", .icon = manifest::coin_icon()}));
    must(shell->show_notice("Title", "Body"));

    NOTIFYICONDATAW icon{.cbSize = sizeof(icon), .hWnd = tray_window(), .uID = 1};
    // Plays a taskbar that has restarted and lost its icons.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
    EXPECT_FALSE(shell->show_notice("Title", "Body"));

    SendMessageW(tray_window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(taskbar_has_icon(tray_window()));
}

TEST_F(WindowsShell, ASecondStartReachesTheInstanceEvenBeforeItsLoopRuns) {
    ASSERT_TRUE(claim_instance(settings));
    // Plays the second start. No loop runs yet, so the news of it has to wait for the run below.
    EXPECT_FALSE(claim_instance(settings));
    EXPECT_TRUE(claim_instance({.identifier = "quillvane.another-program"}));

    const auto main_thread = std::this_thread::get_id();
    const auto on_second_instance = [&] {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        shell->exit(3);
    };
    EXPECT_EQ(shell->run({on_second_instance}), 3);
}

TEST_F(WindowsShell, TheEndOfTheSessionWaitsUntilTheProgramHasQuit) {
    const HWND events = FindWindowW(L"quillvane.shell-test.events", nullptr);
    std::vector<std::string> steps;
    const auto on_quit = [&] {
        shell->post([&] { steps.emplace_back("stopped"); });
        shell->exit(5);
    };
    shell->post([&] {
        // FALSE means that the session goes on after all, so it is answered without a quit. With
        // TRUE Windows may end the process once it has its answer, so the answer must come after
        // "stopped".
        for (const BOOL ending : {FALSE, TRUE}) {
            SendMessageW(events, WM_ENDSESSION, ending, ENDSESSION_LOGOFF);
            steps.emplace_back("answered");
        }
        // Had no quit come, there would be two steps and nothing to end the loop. This makes the
        // test fail instead of hang.
        if (steps.size() < 3) shell->exit(1);
    });

    EXPECT_EQ(shell->run({.on_quit = on_quit}), 5);
    EXPECT_THAT(steps, ElementsAre("answered", "stopped", "answered"));
}

TEST_F(WindowsShell, StartAtLoginIsAQuotedRunValueThatWindowsCanSwitchOff) {
    const test::ScratchRegistry user(HKEY_CURRENT_USER);
    const std::wstring windows_key = LR"(Software\Microsoft\Windows\CurrentVersion\)";
    const os::RegistryValue run{HKEY_CURRENT_USER, windows_key + L"Run", L"quillvane"};
    EXPECT_EQ(shell->starts_at_login(), false);
    // Switching off what was never on is no error.
    must(shell->set_start_at_login(false));

    must(shell->set_start_at_login(true));
    // The quotes keep a path with spaces in one piece.
    EXPECT_EQ(must(run.read()), L'"' + must(os::program_file()).native() + L"\" --autostart");
    EXPECT_EQ(shell->starts_at_login(), true);

    // Windows keeps the user's own switch in a second key, so the Run value can be present and the
    // program still not start.
    const std::array<BYTE, 12> switched_off = {3};
    RegSetKeyValueW(HKEY_CURRENT_USER, (windows_key + LR"(Explorer\StartupApproved\Run)").c_str(),
                    L"quillvane", REG_BINARY, switched_off.data(), switched_off.size());
    EXPECT_EQ(shell->starts_at_login(), false);
    // Writing the Run value alone wouldn't be enough here, as the switch has to be undone too.
    must(shell->set_start_at_login(true));
    EXPECT_EQ(shell->starts_at_login(), true);

    must(shell->set_start_at_login(false));
    EXPECT_FALSE(run.read());
}

TEST(Labels, ATextTooLongForItsFieldIsCutBetweenCharacters) {
    // The field has four units, one of them for the terminator. The emoji takes two: "a😀z" keeps
    // three units, while in "ab😀" only half of it would fit, so it is dropped whole. The field
    // starts full of x, so a missing terminator would show.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"", L""}, {"a·—", L"a·—"}, {"a·—z", L"a·—"}, {"a😀z", L"a😀"}, {"ab😀", L"ab"}};
    for (const auto& [text, kept] : cases) {
        std::array field = {L'x', L'x', L'x', L'x'};
        fill_field(field, text);
        EXPECT_STREQ(field.data(), kept);
    }
}

}  // namespace
}  // namespace quillvane::shell
