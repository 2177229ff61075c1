#include "shell/shell.h"

#include <windows.h>

#include <deque>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "base/guarded.h"
#include "base/system_error.h"
#include "base/windows/wide.h"
#include "os/windows/com.h"
#include "shell/windows/instance.h"
#include "shell/windows/main_window.h"
#include "shell/windows/run_value.h"
#include "shell/windows/tray_icon.h"

namespace quillvane::shell {
namespace {

using namespace qvn;

constexpr UINT kRunPosted = WM_APP;

/// Handles the thread's messages until one says to quit, and gives its exit code.
int pump_messages() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

/// Posted work arrives as messages to a hidden window, because a thread's own messages are lost
/// while Windows runs a loop of its own, for an open menu or a window being dragged.
class WindowsShell final : public Shell, NativeWindow {
public:
    explicit WindowsShell(Settings settings)
        : settings_(std::move(settings)), window_(settings_.identifier) {}

    Result<void> create_mailbox() { return create(class_name("events"), L"", WS_POPUP); }

    int run(Events events) override {
        events_ = std::move(events);
        const SecondStartWatch watch(settings_.identifier,
                                     [this] { post([this] { events_.on_second_instance(); }); });
        const int exit_code = pump_messages();
        window_.close();
        tray_ = nullptr;
        return exit_code;
    }

    void post(std::move_only_function<void()> work) override {
        posted_.lock()->push_back(std::move(work));
        PostMessageW(handle(), kRunPosted, 0, 0);
    }

    void exit(int code) override {
        post([code] {
            EndMenu();
            PostQuitMessage(code);
        });
    }

    Result<void> create_tray(TrayOptions options) override {
        tray_ = TRY(TrayIcon::show(class_name("tray"), std::move(options)));
        return {};
    }

    void set_tray_menu(Menu menu) override {
        if (tray_) tray_->set_menu(std::move(menu));
    }

    void set_tray_tooltip(std::string_view tooltip) override {
        if (tray_) tray_->set_tooltip(tooltip);
    }

    void set_tray_icon(std::optional<manifest::RgbaIcon> icon) override {
        if (tray_) tray_->set_icon(icon);
    }

    Result<void> open_window(WindowOptions options) override {
        return window_.open(std::move(options));
    }

    void close_window() override { window_.close(); }
    bool has_window() const override { return window_.is_open(); }
    void raise_window() override { window_.raise(); }
    void announce_page(std::string_view) override {}

    Result<void> show_notice(std::string_view title, std::string_view body) override {
        if (!tray_) return fail("there is no tray icon to show it from");
        return tray_->show_notice(title, body);
    }

    Result<void> open_url(std::string_view address) override {
        const std::wstring wide_address = windows::widen(address);
        SHELLEXECUTEINFOW request{.cbSize = sizeof(SHELLEXECUTEINFOW),
                                  .fMask = SEE_MASK_FLAG_NO_UI,
                                  .lpVerb = L"open",
                                  .lpFile = wide_address.c_str(),
                                  .nShow = SW_SHOWNORMAL};
        if (!ShellExecuteExW(&request)) return last_system_error();
        return {};
    }

    Result<bool> starts_at_login() const override { return run_value::is_enabled(settings_.name); }

    Result<void> set_start_at_login(bool enabled) override {
        return enabled ? run_value::enable(settings_.name, settings_.login_argument)
                       : run_value::disable(settings_.name);
    }

private:
    std::wstring class_name(std::string_view role) const {
        return windows::widen(fmt::format("{}.{}", settings_.identifier, role));
    }

    std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM) override {
        switch (message) {
        case kRunPosted:
            while (auto work = next_posted()) work();
            return 0;
        case WM_CLOSE:
            if (events_.on_quit) events_.on_quit();
            return 0;
        case WM_ENDSESSION:
            if (wparam && events_.on_quit) quit_before_session_ends();
            return 0;
        default: return std::nullopt;
        }
    }

    /// At a logoff or a shutdown Windows kills the process as soon as its windows have answered,
    /// so the answer is held back until the program is ready to exit.
    void quit_before_session_ends() {
        events_.on_quit();
        PostQuitMessage(pump_messages());
    }

    std::move_only_function<void()> next_posted() {
        const auto posted = posted_.lock();
        if (posted->empty()) return nullptr;
        auto work = std::move(posted->front());
        posted->pop_front();
        return work;
    }

    const Settings settings_;
    Events events_;
    Guarded<std::deque<std::move_only_function<void()>>> posted_;
    std::unique_ptr<TrayIcon> tray_;
    MainWindow window_;
};

}  // namespace

Result<std::unique_ptr<Shell>> build(Settings settings) {
    // The web view and the default browser's launch both need a single-threaded apartment.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TRY(context(os::com::check(apartment), "starting COM"));
    // Windows files the program's notices and its taskbar button under this name.
    SetCurrentProcessExplicitAppUserModelID(windows::widen(settings.identifier).c_str());

    auto shell = std::make_unique<WindowsShell>(std::move(settings));
    TRY(context(shell->create_mailbox(), "creating the event loop"));
    return shell;
}

}  // namespace quillvane::shell
