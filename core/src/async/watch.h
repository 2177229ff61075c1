#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "async/event.h"
#include "base/guarded.h"

/// A watch channel holds one value. Every change starts a new version and wakes the receivers,
/// who read the value as it is then: changes made while a receiver is busy coalesce. Both ends can
/// be copied and used from any thread, one thread to a receiver.
namespace qvn::async {
namespace detail {

template <class T>
struct WatchState {
    explicit WatchState(T initial) : value(std::move(initial)) {}

    Guarded<T> value;
    std::atomic<std::uint64_t> version = 0;  ///< Written under the value's lock.
    std::atomic<bool> closed = false;
    WaitList waiters;
    /// Every receiver holds a share, so that they can be counted.
    const std::shared_ptr<const int> receivers = std::make_shared<const int>();
};

}  // namespace detail

template <class T>
class WatchSender;

template <class T>
class WatchReceiver {
public:
    /// A copy of the value. Does not mark it as seen.
    T get() const { return state_->value.copy(); }

    /// What `look` makes of the value, under the channel's lock. Does not mark it as seen.
    template <class Look>
    auto read(Look look) const {
        return look(std::as_const(*state_->value.lock()));
    }

    void mark_seen() { seen_ = state_->version; }

    /// Whether the last sender is gone. The value stays readable.
    bool closed() const { return state_->closed; }

    /// Happens at a version not seen yet, and marks it as seen; or when the channel is closed.
    /// This receiver must outlive the wait.
    Event changed() {
        const auto take = [this] {
            const std::uint64_t version = state_->version;
            return std::exchange(seen_, version) != version || closed();
        };
        return {take, &state_->waiters};
    }

    /// Happens while the flag is true, or when the channel is closed.
    Event raised() const
        requires std::same_as<T, bool>
    {
        return {[self = *this] { return self.get() || self.closed(); }, &state_->waiters};
    }

private:
    friend class WatchSender<T>;

    explicit WatchReceiver(std::shared_ptr<detail::WatchState<T>> state)
        : state_(std::move(state)), counted_(state_->receivers), seen_(state_->version) {}

    std::shared_ptr<detail::WatchState<T>> state_;
    std::shared_ptr<const int> counted_;
    std::uint64_t seen_;
};

template <class T>
class WatchSender {
    using State = detail::WatchState<T>;

public:
    /// Opens a new channel.
    WatchSender() : WatchSender(T{}) {}
    explicit WatchSender(T initial) : link_(std::make_shared<Link>(std::move(initial))) {}

    /// A receiver that counts the present value as seen.
    WatchReceiver<T> subscribe() const { return WatchReceiver<T>(link_->state); }

    bool has_receivers() const { return state().receivers.use_count() > 1; }

    T get() const { return state().value.copy(); }

    /// Runs `change` on the value under the channel's lock, and publishes when it returns true.
    template <class Change>
    bool modify(Change change) const {
        {
            const auto value = state().value.lock();
            if (!change(*value)) return false;
            ++state().version;
        }
        state().waiters.wake_all();
        return true;
    }

    /// The value is stored whether or not anybody listens.
    void send(T next) const {
        modify([&](T& value) {
            std::swap(value, next);
            return true;
        });
    }

    bool send_if_changed(T next) const {
        return modify([&](T& value) {
            if (value == next) return false;
            std::swap(value, next);
            return true;
        });
    }

private:
    /// Shared by the senders; closes the channel when the last one lets go.
    struct Link {
        explicit Link(T initial) : state(std::make_shared<State>(std::move(initial))) {}
        ~Link() {
            state->closed = true;
            state->waiters.wake_all();
        }
        std::shared_ptr<State> state;
    };

    State& state() const { return *link_->state; }

    std::shared_ptr<Link> link_;
};

/// A watch channel that carries no data: a bump says only that something should be read again.
using Tick = WatchSender<std::uint64_t>;
using TickReceiver = WatchReceiver<std::uint64_t>;

inline void bump_tick(const Tick& tick) {
    tick.modify([](std::uint64_t& count) {
        ++count;
        return true;
    });
}

}  // namespace qvn::async
