#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Base64 with the standard alphabet and padding (RFC 4648).
namespace qvn::base64 {

std::string encode(std::string_view bytes);

/// The bytes that `text` stands for; none when it is not Base64. Line breaks are skipped.
std::optional<std::string> decode(std::string_view text);

}  // namespace qvn::base64
