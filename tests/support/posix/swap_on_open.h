#pragma once

#include <atomic>
#include <thread>

#include "base/path.h"

namespace qvn::test {

/// Puts a link to `target` in the place of `folder` while something opens that folder, after the
/// opener has looked it up: as someone else could, who wins a race. The folder goes to `aside`.
/// Needs the right to hold opens, which root has.
class SwapOnOpen {
public:
    SwapOnOpen(Path folder, Path aside, Path target);
    SwapOnOpen(const SwapOnOpen&) = delete;
    ~SwapOnOpen();

    bool swapped() const { return swapped_; }

private:
    void answer_opens();

    const Path folder_;
    const Path aside_;
    const Path target_;
    int group_ = -1;
    int stop_ = -1;
    std::atomic<bool> swapped_ = false;
    std::thread listener_;
};

}  // namespace qvn::test
