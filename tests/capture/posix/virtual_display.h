#pragma once

#include "support/posix/child.h"
#include "support/support.h"

namespace qvn::test {

/// An X server of 1280 x 800 pixels, which DISPLAY names while this object lives.
class VirtualDisplay {
    Child server_{{"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1280x800x24"}};
    ScopedEnv display_{"DISPLAY", ":" + server_.read_line()};
};

}  // namespace qvn::test
