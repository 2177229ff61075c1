#pragma once

#include <dxgi1_6.h>

#include "os/screen/geometry.h"
#include "os/windows/com.h"

namespace qvn::os::dxgi {

/// A monitor, and the graphics adapter that drives it.
struct Output {
    com::Ptr<IDXGIAdapter> adapter;
    com::Ptr<IDXGIOutput> output;
    Rect rect;

    /// False too when the system is too old to tell.
    bool is_hdr() const;
};

/// The first monitor, in the order of the adapters and then of their outputs, that holds `box`.
Result<Output> output_holding(const Rect& box);

}  // namespace qvn::os::dxgi
