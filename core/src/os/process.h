#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/path.h"

/// This process, as the system sees it.
namespace qvn::os {

/// An environment variable that names a path; set to anything, the empty text included.
std::optional<Path> env_path(const char* name);

/// An environment variable as text; none when it is not set or not valid Unicode.
std::optional<std::string> env_text(const char* name);

std::uint32_t process_id();

/// Names the calling thread for debuggers and profilers. Keep it within 15 bytes.
void set_thread_name(const char* name);

/// Ends the process where it stands. Nothing is destroyed, so a thread that still runs meets no
/// destroyed static; nor is anything flushed.
[[noreturn]] void exit_now(int code);

}  // namespace qvn::os
