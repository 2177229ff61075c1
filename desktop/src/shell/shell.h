#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/result.h"
#include "manifest/icon.h"
#include "shell/menu.h"

/// What the program asks of the desktop around it. windows/ is the real thing; headless/ stands in
/// for it on the host.
namespace quillvane::shell {

using qvn::Result;

/// Who the program is to the system.
struct Settings {
    std::string identifier;
    std::string name;
    /// Added to the command line of a start at login.
    std::string login_argument;
    /// The configuration folder, which need not exist.
    qvn::Path folder;
};

struct Events {
    /// The program was started again.
    std::function<void()> on_second_instance;
    /// The system asks the program to end, and waits, as long as it is willing to, for `exit`.
    std::function<void()> on_quit;
};

struct TrayOptions {
    std::string tooltip;
    Menu menu;
    std::optional<manifest::RgbaIcon> icon;
    /// Gets the id of the item that the user picked.
    std::function<void(std::string_view id)> on_menu_event;
};

/// In logical units, which the monitor's scale turns into pixels.
struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct WindowOptions {
    std::string address;
    std::string title;
    Size inner_size;
    Size min_inner_size;
    std::optional<manifest::RgbaIcon> icon;
    /// Whether the window may go to an address.
    std::function<bool(std::string_view address)> on_navigation;
    /// The page asked for another window, which it never gets.
    std::function<void(std::string_view address)> on_new_window;
    /// The answer to a message that the page posted, if there is one.
    std::function<std::optional<std::string>(std::string_view message)> on_message;
    /// The window was opened, but its web view could not be made. The window is closed again.
    std::function<void(const qvn::Error&)> on_failure;
};

/// Belongs to the thread that built it, the main thread, where every callback runs too. Only
/// `post`, `exit` and `has_window` may be called from other threads. Icons are copied.
class Shell {
public:
    virtual ~Shell() = default;

    /// Runs the event loop until `exit`, and gives the exit code. Closing the window does not end
    /// it. The tray icon and the window are gone when it returns.
    virtual int run(Events events) = 0;

    /// Has the event loop run `work`, in the order of posting.
    virtual void post(std::move_only_function<void()> work) = 0;

    /// Ends the event loop once the work posted so far is done.
    virtual void exit(int code) = 0;

    /// Shows the one tray icon. The three setters do nothing before this, and report no failure.
    virtual Result<void> create_tray(TrayOptions options) = 0;
    virtual void set_tray_menu(Menu menu) = 0;
    virtual void set_tray_tooltip(std::string_view tooltip) = 0;
    virtual void set_tray_icon(std::optional<manifest::RgbaIcon> icon) = 0;

    /// Opens the one window, centred. Closing it destroys it.
    virtual Result<void> open_window(WindowOptions options) = 0;
    virtual void close_window() = 0;
    virtual bool has_window() const = 0;

    /// Restores, shows and focuses the window, as far as the system lets it.
    virtual void raise_window() = 0;

    /// Says where the local page is, for a shell that has no window to show it in.
    virtual void announce_page(std::string_view address) = 0;

    virtual Result<void> show_notice(std::string_view title, std::string_view body) = 0;

    /// Hands `address` to the system's default handler, whatever its scheme.
    virtual Result<void> open_url(std::string_view address) = 0;

    virtual Result<bool> starts_at_login() const = 0;
    virtual Result<void> set_start_at_login(bool enabled) = 0;
};

/// Makes this process the user's one instance for as long as it lives. False when another is:
/// that one has then been told of this start. Where the system cannot tell, the answer is true.
bool claim_instance(const Settings& settings);

Result<std::unique_ptr<Shell>> build(Settings settings);

}  // namespace quillvane::shell
