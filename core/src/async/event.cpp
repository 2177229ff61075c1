#include "async/event.h"

#include <algorithm>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/random.h"
#include "base/scope_exit.h"

namespace qvn::async {

/// One waiting task. It sleeps on a timer that a wake-up cancels.
class Waiter : public std::enable_shared_from_this<Waiter> {
public:
    explicit Waiter(const asio::any_io_executor& strand) : strand_(strand), timer_(strand) {}

    void join(WaitList& list) { list.waiters_.lock()->push_back(shared_from_this()); }
    void leave(WaitList& list) { std::erase(*list.waiters_.lock(), shared_from_this()); }

    /// The cancel runs on the task's strand, so it cannot fall between the task's last look at its
    /// events and the start of its sleep.
    void wake() {
        asio::post(strand_, [self = shared_from_this()] { self->timer_.cancel(); });
    }

    auto sleep_until(Instant deadline) {
        timer_.expires_at(deadline);
        return timer_.async_wait(asio::as_tuple(asio::use_awaitable));
    }

private:
    asio::any_io_executor strand_;
    asio::steady_timer timer_;
};

void WaitList::wake_all() {
    const auto waiters = waiters_.lock();
    for (const auto& waiter : *waiters) waiter->wake();
}

namespace {

std::optional<std::size_t> take_one(std::span<Event> events) {
    const std::size_t start = random_up_to(events.size() - 1);
    for (std::size_t offset = 0; offset < events.size(); ++offset) {
        const std::size_t index = (start + offset) % events.size();
        if (events[index].take()) return index;
    }
    return std::nullopt;
}

}  // namespace

Task<std::size_t> first_of(std::span<Event> events) {
    const auto strand = co_await asio::this_coro::executor;
    const auto waiter = std::make_shared<Waiter>(strand);

    Instant deadline = Instant::max();
    for (const Event& event : events) {
        deadline = std::min(deadline, event.deadline);
        if (event.waiters) waiter->join(*event.waiters);
    }
    const ScopeExit leave_lists([&] {
        for (const Event& event : events) {
            if (event.waiters) waiter->leave(*event.waiters);
        }
    });

    // Always suspend once: a loop whose events are always ready must not keep its worker thread.
    co_await asio::post(strand, asio::use_awaitable);
    for (;;) {
        if (const auto index = take_one(events)) co_return *index;
        co_await waiter->sleep_until(deadline);
    }
}

Task<> wait(Event event) {
    co_await first_of({&event, 1});
}

Task<bool> wait_unless(Event event, Event limit) {
    std::array both{std::move(event), std::move(limit)};
    co_return co_await first_of(both) == 0 || both[0].take();
}

}  // namespace qvn::async
