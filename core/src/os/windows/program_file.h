#pragma once

#include "base/path.h"
#include "base/result.h"

namespace qvn::os {

/// The executable that this process runs.
Result<Path> program_file();

}  // namespace qvn::os
