#pragma once

#include <string_view>

#include "base/result.h"

/// The user's Run value called `name`, by which Windows starts this program at login.
namespace quillvane::shell::run_value {

/// False also when the user has switched the value off in Windows' own list of start-up programs.
qvn::Result<bool> is_enabled(std::string_view name);

qvn::Result<void> enable(std::string_view name, std::string_view argument);

qvn::Result<void> disable(std::string_view name);

}  // namespace quillvane::shell::run_value
