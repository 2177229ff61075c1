#pragma once

#include <string>
#include <string_view>

/// Text is UTF-8 everywhere and becomes UTF-16 only at a Win32 call.
namespace qvn::windows {

/// Bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view text);

/// An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

bool is_unicode(std::wstring_view text);

/// The system's text for a Win32 error or an HRESULT; empty when it has none.
std::string system_message(unsigned long code);

}  // namespace qvn::windows
