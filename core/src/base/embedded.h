#pragma once

#include <span>
#include <string_view>

namespace qvn {

/// A file that cmake/Embed.cmake built into the program.
struct EmbeddedFile {
    std::string_view name;  ///< Relative to the embedded folder, with forward slashes.
    std::string_view content;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

}  // namespace qvn
