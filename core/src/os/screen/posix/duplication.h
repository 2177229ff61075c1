#pragma once

#include <memory>

#include "os/screen/posix/connection.h"
#include "os/screen/screen.h"

namespace qvn::os::x11 {

/// The root window as one 8-bit monitor, whose every image counts as new.
Result<std::unique_ptr<Duplication>> duplicate_root(std::shared_ptr<Connection> connection,
                                                    const Rect& box);

}  // namespace qvn::os::x11
