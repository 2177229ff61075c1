/*
 * Races an operation against a stop event and learns through two locals, `ended` and `failure`,
 * how the operation came out.
 */
#include "async/race.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace qvn::async {
namespace {

bool is_cancellation(const boost::system::system_error& error) {
    return error.code() == asio::error::operation_aborted;
}

/// The race waits for a success, so a failure has to be carried past it.
Task<> run(Task<> operation, bool& ended, std::exception_ptr& failure) {
    try {
        co_await std::move(operation);
        ended = true;
    } catch (const boost::system::system_error& error) {
        // Being cancelled is how an operation loses the race, so it leaves `ended` false and is no
        // failure.
        if (!is_cancellation(error)) failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
}

}  // namespace

Task<bool> unless(Event stop, Task<> operation) {
    using namespace asio::experimental::awaitable_operators;

    bool ended = false;
    std::exception_ptr failure;
    co_await (run(std::move(operation), ended, failure) || wait(std::move(stop)));
    // A real failure reaches the caller even if `stop` has happened too.
    if (failure) std::rethrow_exception(failure);
    co_return ended;
}

}  // namespace qvn::async
