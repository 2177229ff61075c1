#pragma once

#include <optional>

#include "async/event.h"

namespace qvn::async {

/// Runs `operation` until it ends or `stop` happens, and tells whether it ran to its end.
///
/// A stopped operation is cancelled at the wait that it is in, and has unwound by the time that
/// this returns, so it may borrow from the caller. A job on the blocking pool is waited for.
Task<bool> unless(Event stop, Task<> operation);

namespace detail {

template <class T>
Task<> store(Task<T> operation, std::optional<T>& outcome) {
    outcome.emplace(co_await std::move(operation));
}

}  // namespace detail

/// The same for an operation with a value. One that ends just as `stop` happens keeps its value.
template <class T>
Task<std::optional<T>> unless(Event stop, Task<T> operation) {
    std::optional<T> outcome;
    co_await unless(std::move(stop), detail::store(std::move(operation), outcome));
    co_return outcome;
}

}  // namespace qvn::async
