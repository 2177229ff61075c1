#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace qvn::os {

/// Runs `work`, which must not throw, on a thread of its own with a stack of that size, and waits
/// for it. The error is that of a thread that could not be created.
Result<void> run_on_new_thread(const char* name, std::size_t stack_bytes,
                               const std::function<void()>& work);

}  // namespace qvn::os
