#include "shell/windows/tray_icon.h"

#include <shellapi.h>
#include <windowsx.h>

#include "base/overloaded.h"
#include "base/scope_exit.h"
#include "base/time.h"
#include "shell/windows/labels.h"

namespace quillvane::shell {
namespace {

using namespace qvn;

constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP;
constexpr UINT_PTR kRetryTimer = 1;
constexpr Millis kRetryPause = 2s;

NOTIFYICONDATAW icon_data(HWND window, UINT fields = 0) {
    return {.cbSize = sizeof(NOTIFYICONDATAW), .hWnd = window, .uID = kIconId, .uFlags = fields};
}

/// An item's command is its position plus one, since zero says that nothing was picked.
void append_entries(HMENU popup, const Menu& menu) {
    UINT_PTR command = 0;
    const auto item = [&](const MenuItem& entry) {
        const UINT state = (entry.enabled ? 0 : MF_GRAYED) | (entry.ticked ? MF_CHECKED : 0);
        AppendMenuW(popup, MF_STRING | state, command, menu_label(entry.label).c_str());
    };
    const auto separator = [&](Separator) { AppendMenuW(popup, MF_SEPARATOR, 0, nullptr); };
    for (const auto& entry : menu) {
        ++command;
        std::visit(Overloaded{item, separator}, entry);
    }
}

/// Shows `menu` until the user picks an item, whose id this gives, or dismisses it. The menu is a
/// copy because posted work goes on meanwhile, and may replace the tray's own.
std::optional<std::string> track_menu(HWND owner, Menu menu, POINT at) {
    const HMENU popup = CreatePopupMenu();
    if (!popup) return std::nullopt;
    const ScopeExit destroy([popup] { DestroyMenu(popup); });
    append_entries(popup, menu);

    // Unless its owner is in the foreground a menu stays up when the user clicks elsewhere, and
    // without a message afterwards the next one closes at once.
    SetForegroundWindow(owner);
    const int command = TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                         at.x, at.y, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);

    if (command == 0) return std::nullopt;
    return std::get<MenuItem>(menu.at(command - 1)).id;
}

}  // namespace

TrayIcon::TrayIcon(TrayOptions options, Icon icon)
    : tooltip_(std::move(options.tooltip)),
      icon_(std::move(icon)),
      menu_(std::move(options.menu)),
      on_menu_event_(std::move(options.on_menu_event)) {}

Result<std::unique_ptr<TrayIcon>> TrayIcon::show(const std::wstring& class_name,
                                                 TrayOptions options) {
    Icon icon = TRY(make_icon(options.icon));
    std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(options), std::move(icon)));
    // Hidden rather than message-only: those get no broadcasts.
    TRY(tray->create(class_name, L"", WS_POPUP));
    // Explorer's messages would not reach a program that was run as administrator.
    ChangeWindowMessageFilterEx(tray->handle(), tray->taskbar_created_, MSGFLT_ALLOW, nullptr);
    tray->publish();
    return tray;
}

TrayIcon::~TrayIcon() {
    auto data = icon_data(handle());
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIcon::set_tooltip(std::string_view tooltip) {
    tooltip_ = tooltip;
    publish();
}

void TrayIcon::set_icon(const std::optional<manifest::RgbaIcon>& image) {
    auto icon = make_icon(image);
    if (!icon) return;
    icon_.swap(*icon);
    publish();
}

Result<void> TrayIcon::show_notice(std::string_view title, std::string_view body) {
    auto data = icon_data(handle(), NIF_INFO | NIF_SHOWTIP);
    fill_field(data.szInfoTitle, title);
    fill_field(data.szInfo, body);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return fail("the taskbar didn't take the notice");
    return {};
}

std::optional<LRESULT> TrayIcon::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kIconMessage) {
        const UINT action = LOWORD(lparam);
        if (action == WM_CONTEXTMENU || action == NIN_SELECT || action == NIN_KEYSELECT) {
            pop_up_menu({GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
        }
        return 0;
    }
    if (message == taskbar_created_ || message == WM_TIMER) {
        publish();
        return 0;
    }
    // Alt+F4 after the menu has closed lands here, and must not take the icon away.
    if (message == WM_CLOSE) return 0;
    return std::nullopt;
}

void TrayIcon::publish() {
    auto data = icon_data(handle(), NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    data.uCallbackMessage = kIconMessage;
    data.hIcon = icon_.get();
    data.uVersion = NOTIFYICON_VERSION_4;
    fill_field(data.szTip, tooltip_);

    // At login Explorer may be too busy to answer in time, and may add the icon all the same.
    const bool there = Shell_NotifyIconW(NIM_MODIFY, &data) || Shell_NotifyIconW(NIM_ADD, &data);
    if (there && Shell_NotifyIconW(NIM_SETVERSION, &data)) {
        KillTimer(handle(), kRetryTimer);
    } else {
        SetTimer(handle(), kRetryTimer, kRetryPause.count(), nullptr);
    }
}

void TrayIcon::pop_up_menu(POINT at) {
    if (const auto id = track_menu(handle(), menu_, at)) on_menu_event_(*id);
}

}  // namespace quillvane::shell
