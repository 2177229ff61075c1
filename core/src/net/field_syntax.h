#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The grammar inside HTTP's header fields.
namespace qvn::net {

/// Whether `word` may name a header, a media type or a parameter.
bool is_token(std::string_view word);

/// The "type/subtype" of a Content-Type value, in lower case and without its parameters. None when
/// the value is malformed, in a parameter too.
std::optional<std::string> media_type(std::string_view content_type);

}  // namespace qvn::net
