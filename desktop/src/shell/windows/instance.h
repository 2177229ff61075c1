#pragma once

#include <functional>
#include <string_view>

#include "base/windows/handle.h"

namespace quillvane::shell {

/// Calls back, on a thread of the system's pool, whenever a second start finds that this process
/// has claimed the instance. A start that came before this object is not lost.
class SecondStartWatch {
public:
    SecondStartWatch(std::string_view identifier, std::function<void()> on_start);
    SecondStartWatch(const SecondStartWatch&) = delete;
    SecondStartWatch& operator=(const SecondStartWatch&) = delete;
    ~SecondStartWatch();

private:
    std::function<void()> on_start_;
    qvn::windows::Handle event_;
    HANDLE wait_ = nullptr;
};

}  // namespace quillvane::shell
