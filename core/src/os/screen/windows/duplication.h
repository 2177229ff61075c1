#pragma once

#include <memory>

#include "os/screen/screen.h"
#include "os/screen/windows/output.h"

namespace qvn::os::dxgi {

/// Starts DXGI desktop duplication of a monitor, on a Direct3D 11 device of its own.
Result<std::unique_ptr<Duplication>> duplicate(const Output& monitor, CaptureMode mode);

}  // namespace qvn::os::dxgi
