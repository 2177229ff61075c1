#include "os/thread.h"

#include <system_error>

#include <pthread.h>

#include "os/process.h"

// std::thread cannot be given a stack size. It is built on these calls on both platforms.

namespace qvn::os {

Result<void> run_on_new_thread(const char* name, std::size_t stack_bytes,
                               const std::function<void()>& work) {
    auto body = [&] {
        set_thread_name(name);
        work();
    };
    const auto enter = [](void* argument) noexcept -> void* {
        (*static_cast<decltype(body)*>(argument))();
        return nullptr;
    };

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    const int refusal = pthread_create(&thread, &attributes, enter, &body);
    pthread_attr_destroy(&attributes);
    if (refusal != 0) return fail("{}", std::generic_category().message(refusal));

    pthread_join(thread, nullptr);
    return {};
}

}  // namespace qvn::os
