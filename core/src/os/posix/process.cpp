#include "os/process.h"

#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif

namespace qvn::os {

std::optional<Path> env_path(const char* name) {
    const char* const value = std::getenv(name);
    if (!value) return std::nullopt;
    return value;
}

std::uint32_t process_id() {
    return getpid();
}

void set_thread_name(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

void exit_now(int code) {
#if __has_feature(address_sanitizer)
    // It would otherwise run among the exit handlers, which are skipped.
    __lsan_do_leak_check();
#endif
    _exit(code);
}

}  // namespace qvn::os
