#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "async/task.h"
#include "base/guarded.h"
#include "base/time.h"

namespace qvn::async {

class Waiter;

/// The tasks that wait on one source. Whoever changes the source wakes them, from any thread.
class WaitList {
public:
    void wake_all();

private:
    friend class Waiter;
    Guarded<std::vector<std::shared_ptr<Waiter>>> waiters_;
};

/// Something to wait for. The default one never happens.
///
/// An event is a question, not an operation under way: a wait asks it again after every wake-up,
/// and stops asking at the first yes. So the losers of a `select` have taken nothing, and a
/// wake-up or a message cannot be lost in a race.
struct [[nodiscard]] Event {
    /// Whether it has happened. A yes consumes whatever there is to consume.
    std::move_only_function<bool()> take = [] { return false; };
    /// Woken when the answer may have changed. `take` keeps it alive.
    WaitList* waiters = nullptr;
    /// When to ask again without a wake-up.
    Instant deadline = Instant::max();
};

/// `event` while `enabled`; otherwise an event that never happens.
inline Event only_if(bool enabled, Event event) {
    return enabled ? std::move(event) : Event{};
}

/// Waits for the first of `events` and gives its position. They are asked in a rotation that starts
/// at a random one, so none is starved.
Task<std::size_t> first_of(std::span<Event> events);

/// `first_of`, with the position as an enumeration whose values name the events in order:
///
///     enum class Wake { timer, stop };
///     if (co_await select<Wake>(clock.after(5s), app.stopping()) == Wake::stop) co_return;
template <class Which, std::same_as<Event>... Events>
Task<Which> select(Events... events) {
    std::array all{std::move(events)...};
    co_return static_cast<Which>(co_await first_of(all));
}

Task<> wait(Event event);

/// Waits for `event`, giving up with false when `limit` happens first. Of two that have both
/// happened, `event` wins.
Task<bool> wait_unless(Event event, Event limit);

}  // namespace qvn::async
