#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillvane::shell {

/// Puts `text` into one of Windows' fixed fields, cut between characters where it is too long.
void fill_field(std::span<wchar_t> field, std::string_view text);

/// What makes a menu show `label` as it stands, on one line.
std::wstring menu_label(std::string_view label);

}  // namespace quillvane::shell
