#pragma once

#include <string>
#include <vector>

#include "base/path.h"

namespace qvn::test {

/// Records, while it lives, each flush and rename in `base` that the system has done, on any
/// thread: "flush {file} ({size} bytes)", with the size that the file had then, "flush folder
/// {folder}" and "rename {from} {to}", with each path relative to `base`. It sees the calls into
/// the C library themselves, so that a step is recorded only when the system took it. One lives at
/// a time.
class DiskSteps {
public:
    explicit DiskSteps(const Path& base);
    DiskSteps(const DiskSteps&) = delete;
    ~DiskSteps();

    std::vector<std::string> steps() const;
};

}  // namespace qvn::test
