/*
 * Offers the configured root as the only hint, and compares paths byte for byte, case included.
 */
#include "wow/sources.h"

#include <utility>

namespace qvn::wow::install {

Sources gather_sources(std::optional<Path> configured_root) {
    return {.configured_root = std::move(configured_root)};
}

std::string fold_path_case(std::string_view path) {
    return std::string(path);
}

}  // namespace qvn::wow::install
