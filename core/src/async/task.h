#pragma once

#include <utility>

#include <boost/asio/awaitable.hpp>

namespace qvn {

namespace asio = boost::asio;

/// A coroutine. It starts when it is awaited or spawned, and runs on its task's strand.
///
/// What it takes by reference must outlive it. That holds for `co_await f(x)`; a coroutine that is
/// spawned takes its arguments by value, and is never a capturing lambda.
template <class T = void>
using Task = asio::awaitable<T>;

}  // namespace qvn
