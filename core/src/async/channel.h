#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include "async/event.h"
#include "base/guarded.h"

namespace qvn::async {

/// A bounded queue from many senders to one receiver, which is this object. Destroying it closes
/// the channel.
template <class T>
class Channel {
    struct Queue {
        std::deque<T> messages;
        bool closed = false;
    };

    struct State {
        explicit State(std::size_t limit) : capacity(limit) {}

        const std::size_t capacity;
        Guarded<Queue> queue;
        WaitList senders;
        WaitList receiver;
    };

public:
    class Sender {
    public:
        /// Waits while the channel is full. False when the receiver is gone: the message is
        /// dropped.
        Task<bool> send(T message) const {
            bool delivered = false;
            const auto try_send = [&] {
                const auto queue = state_->queue.lock();
                delivered = !queue->closed && queue->messages.size() < state_->capacity;
                if (delivered) queue->messages.push_back(std::move(message));
                return delivered || queue->closed;
            };
            co_await wait({try_send, &state_->senders});
            state_->receiver.wake_all();
            co_return delivered;
        }

    private:
        friend Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

        std::shared_ptr<State> state_;
    };

    explicit Channel(std::size_t capacity) : state_(std::make_shared<State>(capacity)) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ~Channel() {
        state_->queue.lock()->closed = true;
        state_->senders.wake_all();
    }

    Sender sender() const { return Sender(state_); }

    /// Happens while a message waits, and leaves it there for `receive`.
    Event ready() const {
        return {[state = state_] { return !state->queue.lock()->messages.empty(); },
                &state_->receiver};
    }

    /// The oldest message, if there is one.
    std::optional<T> receive() {
        std::optional<T> message;
        if (const auto queue = state_->queue.lock(); !queue->messages.empty()) {
            message = std::move(queue->messages.front());
            queue->messages.pop_front();
        }
        state_->senders.wake_all();
        return message;
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace qvn::async
