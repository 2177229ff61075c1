#pragma once

#include "shell/shell.h"
#include "shell/windows/icon.h"
#include "shell/windows/native_window.h"

namespace quillvane::shell {

/// The icon in the notification area, with its menu and its notices. It outlasts the taskbar: when
/// Explorer is not up yet, or restarts, the icon appears as soon as it can.
class TrayIcon final : NativeWindow {
public:
    static Result<std::unique_ptr<TrayIcon>> show(const std::wstring& class_name,
                                                  TrayOptions options);
    ~TrayIcon() override;

    void set_menu(Menu menu) { menu_ = std::move(menu); }
    void set_tooltip(std::string_view tooltip);
    void set_icon(const std::optional<manifest::RgbaIcon>& image);

    /// Windows shows it as a toast.
    Result<void> show_notice(std::string_view title, std::string_view body);

private:
    TrayIcon(TrayOptions options, Icon icon);

    std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    void publish();
    void pop_up_menu(POINT at);

    /// Broadcast by every new taskbar.
    const UINT taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    std::string tooltip_;
    Icon icon_;
    Menu menu_;
    std::function<void(std::string_view id)> on_menu_event_;
};

}  // namespace quillvane::shell
