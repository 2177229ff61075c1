#pragma once

#include <string_view>

#include "shell/menu.h"
#include "tray/view.h"

/// The tray's menu and what its items do. For the main thread.
namespace quillvane::tray {

shell::Menu build_menu(const Desktop& desktop, const View& view);

/// Carries out the item with that id. What takes time goes on as a task.
void on_menu_event(Desktop& desktop, std::string_view id);

}  // namespace quillvane::tray
