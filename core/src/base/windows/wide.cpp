/*
 * Converts between UTF-8 and UTF-16 through Win32. `widen` and `narrow` each convert twice:
 * without a buffer to learn the length, then into a string of that length.
 */
#include "base/windows/wide.h"

#include <windows.h>

namespace qvn::windows {
namespace {

int to_utf8(std::wstring_view text, DWORD flags, char* out, int room) {
    // With the length passed, no terminator is needed or counted, and embedded nulls are kept.
    return WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out,
                               room, nullptr, nullptr);
}

int to_utf16(std::string_view text, wchar_t* out, int room) {
    return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, room);
}

}  // namespace

std::wstring widen(std::string_view text) {
    const int length = to_utf16(text, nullptr, 0);
    std::wstring wide(length, L'\0');
    to_utf16(text, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view text) {
    const int length = to_utf8(text, 0, nullptr, 0);
    std::string bytes(length, '\0');
    to_utf8(text, 0, bytes.data(), length);
    return bytes;
}

bool is_unicode(std::wstring_view text) {
    // The flag makes an unpaired surrogate fail instead of being replaced. Empty text is settled
    // first, because the call returns 0 for it as it does for a failure.
    return text.empty() || to_utf8(text, WC_ERR_INVALID_CHARS, nullptr, 0) != 0;
}

}  // namespace qvn::windows
