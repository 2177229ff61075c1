#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"

/// The platform's side of finding the game.
namespace qvn::wow::install {

/// Everything that hints at where the game lies.
struct Sources {
    std::optional<Path> configured_root;
    std::optional<std::string> product_db;  ///< The file's bytes.
    std::vector<Path> registry_paths;
    std::vector<std::string> fixed_drives;  ///< Their roots, by letter.
};

/// Asks the system; a source that cannot be read is absent. Only Windows has more to offer than
/// the configured root.
Sources gather_sources(std::optional<Path> configured_root);

/// A path's text in a form that is equal for spellings that the platform takes as one name.
std::string fold_path_case(std::string_view path);

}  // namespace qvn::wow::install
