#include "os/process.h"

#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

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

}  // namespace qvn::os
