#pragma once

#include <deque>
#include <list>

#include <d3d11.h>
#include <dxgi1_6.h>

#include "strip/painter/canvas.h"

namespace qvn::test {

/// Wine has a real Direct3D device but no desktop duplication. While this object lives, the
/// system's own outputs answer with a duplication that hands out `canvas` as a real texture, and
/// that holds its caller to the rules of the real one.
class FakeDesktop {
public:
    enum class Frame { image, pointer_only, time_out, access_lost, device_removed };

    FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    ~FakeDesktop();

    /// Empties the canvas, for the next picture.
    strip::painter::Canvas& wipe() { return canvas = {kWidth, kHeight}; }

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 160;

    strip::painter::Canvas canvas{kWidth, kHeight};  ///< The top-left part of the monitor.
    bool hdr = false;
    std::deque<Frame> upcoming;  ///< Images follow when these run out.

    int duplications_alive = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;  ///< That the last duplication was asked for.

private:
    class Patch;

    std::list<Patch> patches_;
};

}  // namespace qvn::test
