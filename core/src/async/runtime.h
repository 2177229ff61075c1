#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

#include "async/race.h"
#include "async/watch.h"
#include "base/panic.h"

namespace qvn::async {

/// A spawned task. Dropping the handle leaves the task running.
class TaskHandle {
public:
    explicit TaskHandle(WatchReceiver<bool> ended) : ended_(std::move(ended)) {}

    /// Happens once the task has ended, in whatever way. With a deadline:
    /// `co_await wait_unless(handle.ended(), clock.after(5s))`.
    Event ended() const { return ended_.raised(); }

private:
    WatchReceiver<bool> ended_;
};

/// The worker threads that run every task, and the pool for work that blocks.
class Runtime {
public:
    explicit Runtime(unsigned workers = std::thread::hardware_concurrency());

    /// Lets the blocking jobs finish, then destroys the tasks that still wait.
    ~Runtime();

    /// A new strand: what runs on it never runs on two threads at once.
    asio::any_io_executor make_strand();

    /// Starts `task` on a strand of its own. A failure that escapes it is logged and ends it alone.
    TaskHandle spawn(Task<> task);
    TaskHandle spawn(const asio::any_io_executor& strand, Task<> task);

    /// Runs `task` while the calling thread, which must not be a worker, waits. A failure that
    /// escapes the task goes on in the caller.
    void block_on(Task<> task);

    template <class T>
    T block_on(Task<T> task) {
        std::optional<T> outcome;
        block_on(detail::store(std::move(task), outcome));
        return std::move(*outcome);
    }

    /// Runs `job` on the blocking pool. The wait cannot be cancelled, so the job may borrow from
    /// the caller. The error is that of a job that did not complete.
    template <class Job>
    auto blocking(Job job) -> Task<Result<std::invoke_result_t<Job&>>> {
        std::optional<Result<std::invoke_result_t<Job&>>> outcome;
        co_await run_on_pool([&] { outcome.emplace(contain_failure(job)); });
        co_return std::move(*outcome);
    }

private:
    Task<> run_on_pool(std::move_only_function<void()> job);

    struct Threads;
    std::unique_ptr<Threads> threads_;
};

}  // namespace qvn::async
