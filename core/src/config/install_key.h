#pragma once

#include <optional>
#include <string>

#include "base/path.h"

namespace qvn {

/// Eight hexadecimal digits that stand for a folder, however it is spelt relative to the current
/// one. They keep the device tokens of two configuration folders apart. None without a folder.
std::optional<std::string> install_key(const std::optional<Path>& folder);

}  // namespace qvn
