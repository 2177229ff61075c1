#include "shell/windows/labels.h"

#include <windows.h>

#include "base/utf8.h"
#include "base/windows/wide.h"

namespace quillvane::shell {

void fill_field(std::span<wchar_t> field, std::string_view text) {
    std::size_t length = qvn::windows::widen(text).copy(field.data(), field.size() - 1);
    if (length > 0 && IS_HIGH_SURROGATE(field[length - 1])) --length;
    field[length] = L'\0';
}

std::wstring menu_label(std::string_view label) {
    std::wstring escaped;
    for (const wchar_t unit : qvn::windows::widen(label)) {
        // A lone ampersand would underline the next letter, and a tab would start a column.
        if (unit == L'&') escaped += L'&';
        escaped += qvn::utf8::is_control(unit) ? L' ' : unit;
    }
    return escaped;
}

}  // namespace quillvane::shell
