/*
 * Runs coroutines on worker threads that share one io_context, and blocking jobs on a separate
 * pool. `spawn` and `block_on` both start a task on a strand, but one reports its end through a
 * watch channel and the other through a promise. `run_on_pool` suspends the calling task until its
 * job is done.
 */
#include "async/runtime.h"

#include <algorithm>
#include <future>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "os/process.h"

namespace qvn::async {
namespace {

// One each for the queue's save, an upload's compression, the prices file and the addon's install.
constexpr std::size_t kBlockingThreads = 4;

// A failure that escapes a handler also ends `run`, so the loop puts the worker back to work until
// the context is stopped.
void work(asio::io_context& context) {
    os::set_thread_name("qvn-worker");
    while (!context.stopped()) std::ignore = contain_failure([&] { context.run(); });
}

}  // namespace

struct Runtime::Threads {
    asio::io_context context;
    // Without it `run` would return, and stop the context, whenever no work was left.
    asio::executor_work_guard<asio::io_context::executor_type> keep_running{context.get_executor()};
    asio::thread_pool pool{kBlockingThreads};
    std::vector<std::thread> workers;
};

Runtime::Runtime(unsigned workers) : threads_(std::make_unique<Threads>()) {
    for (unsigned i = 0; i < std::max(workers, 1u); ++i) {
        threads_->workers.emplace_back(work, std::ref(threads_->context));
    }
}

Runtime::~Runtime() {
    threads_->context.stop();
    for (std::thread& worker : threads_->workers) worker.join();
    // Jobs may borrow from the frames of waiting tasks, so they must finish before the context is
    // destroyed and those frames with it.
    threads_->pool.join();
}

asio::any_io_executor Runtime::make_strand() {
    return asio::make_strand(threads_->context);
}

TaskHandle Runtime::spawn(Task<> task) {
    return spawn(make_strand(), std::move(task));
}

TaskHandle Runtime::spawn(const asio::any_io_executor& strand, Task<> task) {
    const WatchSender<bool> ended;
    // If the task is destroyed unfinished, this handler goes with it, and losing the last sender
    // closes the channel, which raises `ended` as well.
    asio::co_spawn(strand, std::move(task), [ended](const std::exception_ptr& failure) {
        if (failure) log_failure(failure);
        ended.send(true);
    });
    return TaskHandle(ended.subscribe());
}

void Runtime::block_on(Task<> task) {
    std::promise<std::exception_ptr> ended;
    auto outcome = ended.get_future();
    asio::co_spawn(make_strand(), std::move(task),
                   [ended = std::move(ended)](std::exception_ptr failure) mutable {
                       ended.set_value(std::move(failure));
                   });
    if (const auto failure = outcome.get()) std::rethrow_exception(failure);
}

Task<> Runtime::run_on_pool(std::move_only_function<void()> job) {
    const auto start = [this, &job](auto resume) {
        asio::post(threads_->pool, [&job, resume = std::move(resume)]() mutable {
            job();
            // Posts to the executor bound to `resume`, so the task goes on there and not on a pool
            // thread.
            asio::post(std::move(resume));
        });
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(start,
                                                                         asio::use_awaitable);
}

}  // namespace qvn::async
