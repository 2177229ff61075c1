/*
 * Keeps a websocket open and turns its messages into `LiveEvent`s for the subscriber. `run` loops
 * over connections, `follow` makes one and reports its start and loss, and `listen` reads it until
 * it ends. The `End` that travels back up decides what happens next: only `lost` leads to a pause
 * from the backoff and another attempt, while `stopped` and `refused` finish the task. The stop
 * signal is raced against connecting, reading and pausing.
 */
#include "app/feed/live.h"

#include "app/backoff.h"
#include "base/log.h"
#include "base/overloaded.h"
#include "net/websocket.h"

namespace qvn::app::live {
namespace {

constexpr Logger kLog{"qvn::app::live"};
constexpr Millis kLeastPause = 1s;

/// A refusal's close code is its HTTP status plus this.
constexpr int kCloseCodeBase = 4000;

enum class End { stopped, refused, lost };

async::Event stopped(const Subscription& subscription) {
    return subscription.stop.raised();
}

bool is_refusal(int status) {
    return status == 401 || status == 403;
}

/// None for a message that is of a kind we do not know, or no message at all.
std::optional<LiveEvent> event_of(std::string_view text) {
    auto message = api::client::parse_live_message(text);
    if (!message) return std::nullopt;
    using Event = std::optional<LiveEvent>;
    return std::visit(Overloaded{[](api::LiveMessage::Other&) { return Event(); },
                                 [](auto& known) { return Event(std::move(known)); }},
                      message->kind);
}

Task<End> listen(net::WebSocket& socket, const Subscription& subscription) {
    using Kind = net::Message::Kind;
    // Empty only when the stop came first; a failed read is a filled `read` that holds an error.
    while (const auto read = co_await async::unless(stopped(subscription), socket.read())) {
        const Result<net::Message>& message = *read;
        if (!message) {
            kLog.debug("live: {}", message.error());
            co_return End::lost;
        }
        if (message->kind == Kind::close) {
            // Close code 4401 gives 401, a refusal; 1006 gives -2994 and no code at all gives
            // -4000, both merely lost.
            const bool refused = is_refusal(message->close_code.value_or(0) - kCloseCodeBase);
            co_return refused ? End::refused : End::lost;
        }
        if (message->kind != Kind::text) continue;
        if (auto event = event_of(message->data)) {
            co_await subscription.events.send(*std::move(event));
        }
    }
    co_await socket.close();
    co_return End::stopped;
}

/// One connection, from the attempt to its end.
Task<End> follow(App& app, const Subscription& subscription, const net::Url& url,
                 backoff::Backoff& backoff) {
    net::Headers headers;
    // A token that cannot stand in a header is left out, and the connection is tried without one.
    if (net::is_header_value(subscription.token)) {
        headers.add("Authorization", "Bearer " + subscription.token);
    }
    auto attempt = co_await async::unless(
        stopped(subscription), net::WebSocket::connect(app.web_client.http(), url, headers));
    if (!attempt) co_return End::stopped;

    auto& socket = *attempt;
    if (!socket) {
        kLog.debug("live: connecting to {}: {}", subscription.base.host, socket.error());
        co_return is_refusal(socket.error().status.value_or(0)) ? End::refused : End::lost;
    }

    // Marked before listening, so that `next` can tell how long the connection held.
    backoff.connected(app.clock.now());
    co_await subscription.events.send(Connected{});
    const End end = co_await listen(*socket, subscription);
    // A failed attempt has returned above without an event, so a `Disconnected` always has its
    // `Connected` before it.
    if (end == End::lost) co_await subscription.events.send(Disconnected{});
    co_return end;
}

}  // namespace

Task<> run(std::shared_ptr<App> app, Subscription subscription) {
    const std::string address = api::client::live_url(subscription.base, subscription.market);
    const auto url = net::Url::parse(address);
    if (!url) co_return kLog.warn("live: bad URL {}: {}", address, url.error());

    backoff::Backoff backoff(kLeastPause, app->random);
    Millis pause{0};
    while (!co_await async::wait_unless(stopped(subscription), app->clock.after(pause))) {
        const End end = co_await follow(*app, subscription, *url, backoff);
        if (end == End::refused) co_await subscription.events.send(Refused{});
        if (end != End::lost) co_return;
        pause = backoff.next(app->clock.now());
    }
}

}  // namespace qvn::app::live
