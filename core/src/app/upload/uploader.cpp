/*
 * Sends queued names and books to the service in use, one request at a time. The loop in `run`
 * sleeps until a timer, a push or a settings change, then makes one pass: load the token, send
 * names, send books, save the queue. A pass cut short by a failure makes the loop back off, while
 * an item refused for good is given up and the pass goes on.
 */
#include "app/upload/uploader.h"

#include <algorithm>

#include "app/backoff.h"
#include "app/status_updates.h"
#include "base/log.h"

namespace qvn::app::uploader {
namespace {

using queue::BookOutcome;

constexpr Logger kLog{"qvn::app::uploader"};
constexpr Millis kPassInterval = 5s;

/// Whether the same request may fare better later. A refused token counts: the user can pair again.
bool is_retryable(const api::ApiError& error) {
    constexpr std::uint16_t kPassing[] = {401, 403, 408, 409, 425, 429};
    // An error without a status counts as passing, and so does a 503; a 404 or 422 does not, and
    // the item is given up.
    return !error.status || *error.status >= 500 || std::ranges::count(kPassing, *error.status) > 0;
}

/// False when a batch has to wait for another try.
Task<bool> send_names(App& app, const api::ServiceBase& base, std::string_view token) {
    while (auto batch = app.queue.pop_names(base.host)) {
        const std::size_t count = batch->items.size();
        const auto answer = co_await app.web_client.upload_seen(base, token, *batch);
        if (answer) {
            kLog.info("catalogue: {} names to {} ({} added, {} known)", count, base.host,
                      answer->added, answer->known);
            app.catalogue.mark_sent(base.host, batch->items);
        } else {
            kLog.info("catalogue upload to {}: {}", base.host, answer.error());
            if (is_retryable(answer.error())) {
                // The batch left the queue when it was popped, so it must go back before the pass
                // ends or its names would be lost.
                app.queue.unpop_names(base.host, *std::move(batch));
                co_return false;
            }
        }
        app.queue.names_result(base.host, count, answer);
    }
    co_return true;
}

/// False when a failure suggests that the next book would fare no better.
Task<bool> send_books(App& app, const api::ServiceBase& base, std::string_view token) {
    while (const auto book = app.queue.next_book(base.host, app.clock)) {
        const auto answer = co_await app.web_client.upload_book(base, token, *book);
        BookOutcome outcome = BookOutcome::Sent;
        if (answer) {
            kLog.info("uploaded the order book of {}", book->market);
            clear_token_refused(app);
        } else {
            kLog.info("book upload to {}: {}", base.host, answer.error());
            if (answer.error().status == 401) set_token_refused(app);
            outcome = is_retryable(answer.error()) ? BookOutcome::Retry : BookOutcome::Dropped;
        }
        app.queue.book_result(base.host, *book, outcome, app.clock, answer);

        // A conflict concerns that market alone.
        if (outcome == BookOutcome::Retry && answer.error().status != 409) co_return false;
    }
    co_return true;
}

/// False when it failed and the next one should be held back.
Task<bool> run_pass(App& app) {
    const api::ServiceBase base = app.server();
    const auto token = app.tokens->load(base);
    // An unpaired device is no failure: nothing is popped, and the loop holds its normal pace.
    if (!token) co_return true;

    const bool names_sent = co_await send_names(app, base, *token);
    // Awaited on its own, not joined to the line above with `&&`, so books are still tried when
    // the names have to wait.
    const bool books_sent = co_await send_books(app, base, *token);
    co_await app.runtime.blocking([&] { app.queue.save(app.clock); });
    co_return (names_sent && books_sent);
}

}  // namespace

Task<> run(std::shared_ptr<App> app) {
    auto settings = app->settings_tick.subscribe();
    backoff::Backoff backoff(kPassInterval, app->random);

    // The pass sits in the loop's step, so the first one runs after the first wake-up, not at
    // once.
    for (bool failed = false;; failed = !co_await run_pass(*app)) {
        if (!failed) backoff.reset();
        const Millis pause = failed ? backoff.next(app->clock.now()) : kPassInterval;

        enum class Wake { timer, pushed, settings, stop };
        // After a failure a push does not end the pause, but a settings change does.
        const Wake wake = co_await async::select<Wake>(
            app->clock.after(pause), async::only_if(!failed, app->queue.notified()),
            settings.changed(), app->stopping());
        if (wake == Wake::stop) break;
        if (wake == Wake::settings) backoff.reset();
    }
    co_await app->runtime.blocking([&] { app->queue.save(app->clock); });
}

}  // namespace qvn::app::uploader
