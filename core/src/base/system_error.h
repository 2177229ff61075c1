#pragma once

#include "base/result.h"

namespace qvn {

/// The operating system's error `code` (an `errno` value, or a Win32 error) with its own text.
Error system_error(int code);

/// A failed `Result` for the system call that has just failed on this thread.
std::unexpected<Error> last_system_error();

}  // namespace qvn
