#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn {

/// What is wrong with a TOML text, and where. Lines and characters count from 1.
struct TomlFault {
    std::size_t line;
    std::size_t column;
    std::string reason;

    /// The fault behind the parser's complaint. The parser says where it stopped, which is past a
    /// key that is repeated or a number that is too large; the fault is where those begin.
    static TomlFault from_parser(std::string_view text, TomlFault complaint);

    /// The position, the line of `text` with a caret under the fault, and the reason.
    std::string report(std::string_view text) const;
};

}  // namespace qvn
