#include "os/screen/thread.h"

#include <cerrno>

#include <unistd.h>

#include "base/system_error.h"

namespace qvn::os {

Result<Timer> create_timer() {
    return Timer([](Duration time) { std::this_thread::sleep_for(time); });
}

Result<void> lower_thread_priority() {
    // Linux keeps a niceness for each thread. A result of -1 can be a niceness too.
    errno = 0;
    if (nice(1) == -1 && errno != 0) return last_system_error();
    return {};
}

}  // namespace qvn::os
