#pragma once

#include <string>
#include <string_view>

namespace qvn::net::percent {

// What each piece of a URL escapes, beside control characters and bytes that are not ASCII.
inline constexpr std::string_view kOpaque = "";
inline constexpr std::string_view kFragment = " \"<>`";
inline constexpr std::string_view kQuery = " \"#<>";
inline constexpr std::string_view kSpecialQuery = " \"#<>'";
inline constexpr std::string_view kPath = " \"#<>?`{}";
inline constexpr std::string_view kSegment = " \"#<>?`{}/\\%";
inline constexpr std::string_view kUserInfo = " \"#<>?`{}/:;=@[\\]^|";

std::string encode(std::string_view text, std::string_view escaped);

/// A "%" that two hexadecimal digits do not follow stays as it is.
std::string decode(std::string_view text);

}  // namespace qvn::net::percent
