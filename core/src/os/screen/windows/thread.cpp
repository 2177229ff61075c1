#include "os/screen/thread.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/windows/handle.h"
#include "os/windows/com.h"

namespace qvn::os {
namespace {

/// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW's headers lack.
constexpr DWORD kHighResolution = 0x2;

constexpr Duration kTimerUnit = 100ns;

void wait_on(HANDLE timer, Duration time) {
    // A negative due time counts from now.
    const LARGE_INTEGER due{.QuadPart = -std::max<LONGLONG>(1, time / kTimerUnit)};
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
    } else {
        std::this_thread::sleep_for(time);
    }
}

}  // namespace

Result<Timer> create_timer() {
    auto timer =
        windows::own(CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS));
    if (!timer) return com::last_failure();
    return Timer([timer = std::move(timer)](Duration time) { wait_on(timer.get(), time); });
}

Result<void> lower_thread_priority() {
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL)) return {};
    return com::last_failure();
}

}  // namespace qvn::os
