/*
 * Exercises WebSocket against the test peers: its messages, the ways a connection ends, refused
 * upgrades, the proxy, cancellation and keepalive. Tests run coroutines on the fixture's runtime,
 * mostly through with_socket(), which connects, hands over the socket and blocks until the talk is
 * done. Where the client's side cannot show what happened, peers_see() asks the peer what it
 * noted. Tests of cancellation first wait for a sign that the connection has reached the right
 * state, and then stop it.
 */
#include "net/websocket.h"

#include "async/clock.h"
#include "async/notify.h"
#include "net/peers.h"
#include "net/sockets.h"

namespace qvn::net {
namespace {

using test::error_of;
using test::must;
using Kind = Message::Kind;

class Socket : public PeerTest {
protected:
    Task<Result<WebSocket, ConnectError>> connect(Url url, Headers headers = {}) {
        // peer() gives http and https addresses, which need the matching websocket scheme.
        url.set_scheme(url.scheme() == "https" ? "wss" : "ws");
        return WebSocket::connect(client, std::move(url), std::move(headers));
    }

    /// Runs `talk` on a new connection.
    void with_socket(Url url, std::function<Task<>(WebSocket&)> talk) {
        // The coroutine uses the lambda's captures, so the lambda has to outlive it; block_on()
        // below returns only when it has finished.
        const auto run = [&]() -> Task<> {
            WebSocket socket = must(co_await connect(url, {{"Authorization", "Bearer t"}}));
            co_await talk(socket);
        };
        runtime.block_on(run());
    }

    Result<Message> first_message(Url url) {
        // Empty until the read finishes, since the result has to be carried out of the coroutine.
        std::optional<Result<Message>> message;
        with_socket(url, [&](WebSocket& socket) -> Task<> { message = co_await socket.read(); });
        return *message;
    }
};

/// Starts a read and gives it up at once.
Task<std::optional<Result<Message>>> glance(WebSocket& socket) {
    // The timer is due at once, so the read is abandoned unless it can finish first. An empty
    // result means that it was given up, not that it failed.
    return async::unless(async::system_clock().after(0s), socket.read());
}

TEST_F(Socket, ReadsEveryKindOfMessageAndAnswersPings) {
    for (const char* name : {"PLAIN", "SECURE"}) {
        with_socket(peer(name, "/greet?market=m"), [](WebSocket& socket) -> Task<> {
            const Message greeting = must(co_await socket.read());
            EXPECT_EQ(greeting.kind, Kind::text);
            // The peer repeats the target, the Authorization header and the user agent, which
            // shows that all three were sent.
            EXPECT_EQ(greeting.data, "/greet?market=m Bearer t tester/1");
            EXPECT_EQ(must(co_await socket.read()).kind, Kind::binary);
            EXPECT_EQ(must(co_await socket.read()).data, "in pieces");
            const Message farewell = must(co_await socket.read());
            EXPECT_EQ(farewell.kind, Kind::close);
            // A close without a code is reported as no code, not as a number.
            EXPECT_EQ(farewell.close_code, std::nullopt);
        });
    }
}

TEST_F(Socket, TellsHowTheConnectionEnded) {
    for (const char* name : {"PLAIN", "SECURE"}) {
        EXPECT_EQ(must(first_message(peer(name, "/expel"))).close_code, 4401);
        // A connection that goes without a close message has to give an error, so that it cannot
        // pass for an orderly end.
        EXPECT_FALSE(first_message(peer(name, "/vanish")));
    }
    // One byte over the limit, the smallest message that must be refused.
    const auto too_large = fmt::format("/large?count={}", WebSocket::kMessageLimit + 1);
    EXPECT_THAT(error_of(first_message(peer("PLAIN", too_large))), testing::HasSubstr("limit"));
}

TEST_F(Socket, GivesTheStatusOfARefusedUpgrade) {
    const auto refusal = [&](const Url& url) {
        const auto socket = runtime.block_on(connect(url));
        // An unexpected success becomes an error with status 101, so the comparison fails with a
        // readable value instead of reading an error that is not there.
        return socket ? ConnectError{"connected", 101} : socket.error();
    };
    EXPECT_EQ(refusal(peer("SECURE", "/refuse?status=403")).status, 403);
    EXPECT_EQ(refusal(peer("PLAIN", "/refuse?status=401")).message, "HTTP error: 401 Unauthorized");
    // These attempts fail before any HTTP answer, so there is no status to report.
    EXPECT_EQ(refusal(peer("UNTRUSTED", "/greet")).status, std::nullopt);
    EXPECT_EQ(refusal(peer("MISNAMED", "/greet")).status, std::nullopt);
}

TEST_F(Socket, GoesThroughTheProxy) {
    // The client was created with the fixture, before this variable is set, so the proxy has to be
    // looked up when the connection is made.
    const test::ScopedEnv proxy("all_proxy", peer("PROXY").origin());
    for (const char* name : {"PLAIN", "SECURE"}) {
        EXPECT_EQ(must(first_message(behind_proxy(peer(name, "/expel")))).close_code, 4401);
    }
}

TEST_F(Socket, LosesNothingToCancelledReads) {
    with_socket(peer("SECURE", "/large?count=1000000"), [](WebSocket& socket) -> Task<> {
        // A million bytes give many reads the chance to be given up midway. What they had received
        // has to be there for the next one.
        std::optional<Result<Message>> message;
        while (!message) message = co_await glance(socket);
        // Compared inside EXPECT_TRUE so that a failure does not print both strings.
        EXPECT_TRUE(must(*message).data == std::string(1'000'000, 'x'));
    });
}

TEST_F(Socket, ClosesAfterACancelledReadWhetherOrNotThePeerAnswers) {
    for (const char* target : {"/listen?name=polite", "/deaf"}) {
        with_socket(peer("SECURE", target), [](WebSocket& socket) -> Task<> {
            // Leaves a cancelled read behind, after which close() must still return, even from a
            // peer that does not answer it.
            EXPECT_FALSE(co_await glance(socket));
            co_await socket.close();
        });
    }
    EXPECT_TRUE(peers_see("polite closed 1005")) << "1005 stands for a close without a code";
}

TEST_F(Socket, HangsUpOnACancelledAttempt) {
    async::Notify stop;
    const auto attempt = [&]() -> Task<> {
        const Url silent = peer("PLAIN", "/silent?name=upgrade");
        EXPECT_FALSE(co_await async::unless(stop.notified(), connect(silent)));
    };
    const auto task = runtime.spawn(attempt());
    // Stopping before the peer has the connection would cancel an attempt that had not begun.
    EXPECT_TRUE(peers_see("upgrade open"));
    stop.notify_one();
    runtime.block_on(async::wait(task.ended()));
    EXPECT_TRUE(peers_see("upgrade gone"));
}

TEST_F(Socket, GoesWithARuntimeThatEndsDuringARead) {
    async::Notify reading;
    const auto listen = [&]() -> Task<> {
        WebSocket socket = must(co_await connect(peer("SECURE", "/listen?name=orphan")));
        EXPECT_FALSE(co_await glance(socket));
        reading.notify_one();
        // Left waiting on purpose: the runtime below ends while this read is pending.
        std::ignore = co_await socket.read();
    };
    {
        async::Runtime own_runtime(2);
        own_runtime.spawn(listen());
        // The wait runs on the fixture's runtime, so own_runtime is torn down only after the first
        // read was given up.
        runtime.block_on(async::wait(reading.notified()));
    }
    // 1006 stands for a connection that ended without a close frame.
    EXPECT_TRUE(peers_see("orphan closed 1006"));
}

// A connection that the network lost without a word from the peer is found within a minute: 30
// seconds idle, then three probes 10 seconds apart. A websocket only listens, and would not know.
TEST_F(Socket, ProbesEveryConnectionThatGoesQuiet) {
    async::Notify connected;
    async::Notify stop_request;
    async::Notify stop_socket;
    const auto request = [&]() -> Task<> {
        // The plain request and the websocket go to different peers, so the port tells their
        // connections apart.
        const Url silent = peer("OTHER", "/silent?name=probed");
        std::ignore = co_await async::unless(stop_request.notified(), client.send({.url = silent}));
    };
    const auto listen = [&]() -> Task<> {
        WebSocket socket = must(co_await connect(peer("SECURE", "/listen?name=probed")));
        connected.notify_one();
        co_await async::wait(stop_socket.notified());
    };
    const auto requesting = runtime.spawn(request());
    const auto listening = runtime.spawn(listen());
    ASSERT_TRUE(peers_see("probed open"));
    // Both connections have to be open before their options are read.
    runtime.block_on(async::wait(connected.notified()));

    const KeepAlive probed{.on = true, .idle = 30, .interval = 10, .probes = 3};
    // Wine takes the times only through SIO_KEEPALIVE_VALS, and reads none of them back.
    const KeepAlive unread{.on = true, .idle = -1, .interval = -1, .probes = -1};
    for (const char* name : {"OTHER", "SECURE"}) {
        // Each() also holds for an empty list, so the list must first be shown to have an entry.
        EXPECT_THAT(keepalive_towards(*peer(name).port()),
                    testing::AllOf(testing::Not(testing::IsEmpty()),
                                   testing::Each(testing::AnyOf(probed, unread))))
            << name;
    }
    // Both tasks refer to local variables, so they are released and awaited before the test
    // returns.
    stop_request.notify_one();
    stop_socket.notify_one();
    runtime.block_on(async::wait(requesting.ended()));
    runtime.block_on(async::wait(listening.ended()));
}

}  // namespace
}  // namespace qvn::net
