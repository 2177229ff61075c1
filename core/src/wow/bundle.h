#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/embedded.h"

/// The in-game addon as the program carries it.
namespace qvn::wow::addon {

inline constexpr std::string_view kTocName = "Quillvane.toc";

struct Bundle {
    explicit Bundle(EmbeddedFiles unsorted);

    std::vector<EmbeddedFile> files;  ///< By name.
    std::string id;
};

/// The files of the repository's addon folder, with the deployment values filled in.
const Bundle& bundle();

/// Twelve hexadecimal digits that change when a file's name or content does, and only then.
std::string bundle_id(EmbeddedFiles files);

/// The version that the bundle's table of contents states.
std::optional<std::string> bundle_version(const Bundle& bundle);

/// The value of the first "## key: value" line of a table of contents that has one.
std::optional<std::string> toc_field(std::string_view toc, std::string_view key);

}  // namespace qvn::wow::addon
