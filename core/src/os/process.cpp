/*
 * Takes the value from env_path and converts it once it has passed as Unicode.
 */
#include "os/process.h"

namespace qvn::os {

std::optional<std::string> env_text(const char* name) {
    const auto value = env_path(name);
    if (!value || !is_unicode(*value)) return std::nullopt;
    return path_text(*value);
}

}  // namespace qvn::os
