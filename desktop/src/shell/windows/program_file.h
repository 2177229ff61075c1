#pragma once

#include "base/path.h"
#include "base/result.h"

namespace quillvane::shell {

/// The executable that this process runs.
qvn::Result<qvn::Path> program_file();

}  // namespace quillvane::shell
