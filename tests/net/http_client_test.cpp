/*
 * Runs the HTTP client against peers that are reached through `peer`, by name and target. `/echo`
 * returns the request as text, so tests compare what was really sent. An answer has two layers:
 * `send` fails when no response comes, while a response that breaks off or grows too large keeps
 * its status and headers and carries the error in its body. Tests that need other limits put a new
 * client in the fixture's place. Further tests cover the choice of a proxy and what happens to
 * requests that are cancelled or outlive their client.
 */
#include "net/http_client.h"

#include "async/clock.h"
#include "async/notify.h"
#include "async/race.h"
#include "net/peers.h"
#include "net/proxy.h"

namespace qvn::net {
namespace {

using test::error_of;
using test::must;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// Far beyond every time limit that a test sets, and far short of ctest's own.
constexpr auto kGuard = 20s;

class Client : public PeerTest {
protected:
    /// None when there is no answer by `kGuard`, so that a broken time limit fails its test in
    /// seconds.
    std::optional<Result<Response>> send_guarded(Request request) {
        // The timer and the request race each other. If the timer wins, the optional is empty.
        return runtime.block_on(
            async::unless(async::system_clock().after(kGuard), client.send(std::move(request))));
    }
};

Url redirect(std::string_view from, const Url& to, int status = 302) {
    return peer(from, fmt::format("/redirect?status={}&to={}", status, to));
}

// Gives a request the `Task<>` type for running in the background, where nobody reads its answer.
Task<> discard(Task<Result<Response>> request) {
    std::ignore = co_await std::move(request);
}

TEST_F(Client, SendsExactlyWhatItIsGiven) {
    // The explicit length keeps the zero byte in the body. The echo holds the head as well as
    // these 2 MiB and 3 bytes, so the request's cap is 3 MiB.
    const std::string bytes = std::string("a\0b", 3) + std::string(2_MiB, 'c');
    for (const char* name : {"PLAIN", "SECURE"}) {
        const std::string echo = body_of({.method = "POST",
                                          .url = peer(name, "/echo?a b#c"),
                                          .headers = {{"Authorization", "Bearer t"}},
                                          .body = bytes,
                                          .body_cap = 3_MiB});
        const std::string head = echo.substr(0, echo.find("\n\n") + 2);
        // The fragment is not sent and the space arrives as `%20`. Comparing the whole head also
        // catches a header that nobody asked for.
        EXPECT_EQ(head,
                  fmt::format("POST /echo?a%20b\nhost: {}\nuser-agent: tester/1\naccept: */*\n"
                              "authorization: Bearer t\ncontent-length: {}\n\n",
                              peer(name).host_and_port(), bytes.size()));
        // A plain comparison keeps a failure from printing 2 MiB twice.
        EXPECT_TRUE(echo == head + bytes);
    }
}

TEST_F(Client, RefusesWhatMustNotBeSent) {
    // The line break would start a header of its own. The error names the header but does not
    // repeat its value.
    EXPECT_EQ(error_of(send({.url = peer("PLAIN", "/echo"),
                             .headers = {{"Authorization", "secret\r\nX-Evil: 1"}}})),
              "the Authorization header holds a control character");
    EXPECT_EQ(error_of(send({.url = must(Url::parse("file:///etc/passwd"))})),
              "the scheme file is not allowed");

    ClientOptions options = peer_options();
    options.https_only = true;
    client = must(HttpClient::create(options));
    EXPECT_EQ(error_of(send({.url = peer("PLAIN", "/echo")})), "the scheme http is not allowed");
    EXPECT_EQ(must(send({.url = peer("SECURE", "/echo")})).status, 200);
}

TEST_F(Client, RefusesAnUntrustedOrMisnamedCertificate) {
    for (const char* name : {"UNTRUSTED", "MISNAMED"}) {
        // The pattern leaves out the first letter, so it matches with either a capital or a small
        // one.
        EXPECT_THAT(error_of(send({.url = peer(name, "/echo")})), testing::ContainsRegex("ertifi"));
    }
}

TEST_F(Client, KeepsTheStatusOfAnAnswerThatBreaksTheCap) {
    for (const char* framing : {"declared", "streamed"}) {
        const auto fetch = [&](int count) {
            const auto target = fmt::format("/bytes?status=503&count={}&{}", count, framing);
            return must(send({.url = peer("PLAIN", target), .body_cap = 100'000}));
        };
        EXPECT_EQ(must(fetch(100'000).body).size(), 100'000u);

        // One byte beyond the cap spoils the body alone: `fetch` unwraps the response, and its
        // status and headers remain readable.
        const Response over = fetch(100'001);
        EXPECT_EQ(error_of(over.body), "response exceeds 100000 bytes");
        EXPECT_EQ(over.status, 503);
        EXPECT_EQ(over.headers.get("retry-after"), "30");
        EXPECT_EQ(over.headers.get("link"), std::nullopt) << "that was in an interim answer";
    }
}

TEST_F(Client, DoesNotWaitForABodyThatItWillNotTake) {
    // The peer declares 1000 bytes and never sends them all. The declared length alone must settle
    // the matter, or this would wait until the timeout.
    EXPECT_EQ(error_of(must(send({.url = peer("PLAIN", "/unfinished"), .body_cap = 999})).body),
              "response exceeds 999 bytes");
    // Here the body is skipped because of the status, which counts as an empty body and not as a
    // failure.
    EXPECT_EQ(body_of({.url = peer("PLAIN", "/unfinished?status=500"), .skip_error_body = true}),
              "");
}

TEST_F(Client, SurvivesADeclaredLengthThatNoMemoryHolds) {
    // With this cap no length is too large, so the client must not reserve what the peer declares.
    // The connection then breaks, and that is the error expected.
    const Url url = peer("PLAIN", "/unfinished?cut&length=1000000000000000000");
    EXPECT_FALSE(must(send({.url = url, .body_cap = SIZE_MAX})).body);
}

TEST_F(Client, TellsNoAnswerFromABrokenOne) {
    // Here an answer began and then broke, so `send` succeeds and only the body fails. In the two
    // cases below no answer begins, and `send` itself fails.
    EXPECT_FALSE(must(send({.url = peer("PLAIN", "/unfinished?cut")})).body);
    const auto silent = send_guarded({.url = peer("PLAIN", "/silent"), .timeout = 50ms});
    ASSERT_TRUE(silent) << "still waiting after " << kGuard.count() << " s";
    EXPECT_THAT(error_of(*silent), testing::ContainsRegex("ime"));
    EXPECT_FALSE(send({.url = must(Url::parse("http://127.0.0.1:1"))}));
}

// Past the request timeout a body goes on while it keeps moving, as a download over a slow link
// does, and ends once a window of it brings too little, in the words that libcurl's own limit had.
TEST_F(Client, HoldsABodyToItsPaceOnceTheTimeoutHasPassed) {
    using Pace = ClientOptions::Pace;
    // Each call builds a new client, since pace and timeout are fixed when it is created.
    const auto fetch = [&](std::string_view target, Pace pace) {
        ClientOptions options = peer_options();
        options.request_timeout = 80ms;
        options.body_pace = pace;
        client = must(HttpClient::create(options));
        return must(send({.url = peer("PLAIN", target)}));
    };
    // The body takes 360 ms, well past the timeout. Its first minute, here a second, is long
    // enough that a slow peer on a busy machine cannot make it look stalled.
    const std::string_view trickle = "/trickle?count=24&every=15";
    // The whole body is there before the first window of one second closes. The next check allows
    // 120 ms, in which a byte every 15 ms makes about 8, far from the 100 demanded.
    EXPECT_EQ(must(fetch(trickle, {.window = 1s, .bytes = 1}).body), std::string(24, 'x'));

    // What cannot keep the pace is cut at the end of its first minute, and a stalled body at the
    // end of the first minute in which it moved nothing.
    EXPECT_THAT(error_of(fetch(trickle, {.window = 120ms, .bytes = 100}).body),
                testing::AllOf(StartsWith("Operation timed out after "),
                               EndsWith(" bytes received"), Not(HasSubstr("out of"))));
    // The peer sends one byte of 1000 and stops. That byte satisfies the first window, and the
    // next one brings nothing. As the length was declared, the message can say "out of".
    const Response stalled = fetch("/unfinished", {.window = 120ms, .bytes = 1});
    EXPECT_EQ(stalled.status, 200);
    EXPECT_THAT(error_of(stalled.body),
                testing::AllOf(StartsWith("Operation timed out after "),
                               EndsWith(" milliseconds with 1 out of 1000 bytes received")));

    // Headers have the timeout alone, however steadily they come.
    const auto head = send_guarded({.url = peer("PLAIN", "/slow-head?every=15")});
    // Stops the test here, because an empty optional must not be read below.
    ASSERT_TRUE(head) << "the headers were still coming after " << kGuard.count() << " s";
    EXPECT_THAT(error_of(*head), StartsWith("Operation timed out after "));
}

TEST_F(Client, KeepsTheTokenWithinItsOrigin) {
    const auto echo = [&](const Url& url) {
        return body_of({.url = url, .headers = {{"Authorization", "Bearer t"}}});
    };
    const Url home = peer("PLAIN", "/echo");
    EXPECT_THAT(echo(peer("PLAIN", "/redirect?to=echo")), HasSubstr("Bearer"));
    // The addresses differ from the first in peer or in scheme. The last one leads away and back
    // home: a token that was dropped on the way must not return, although the final address has
    // the right origin.
    for (const Url& away : {peer("OTHER", "/echo"), peer("SECURE", "/echo"),
                            peer("OTHER", "/redirect?to=" + home.text())}) {
        EXPECT_THAT(echo(redirect("PLAIN", away)), Not(HasSubstr("Bearer"))) << away.text();
    }
}

TEST_F(Client, RepeatsAPostOnlyWhereTheRedirectSaysSo) {
    const auto post = [&](int status) {
        return body_of({"POST",
                        redirect("PLAIN", peer("PLAIN", "/echo"), status),
                        {{"Content-Type", "a/b"}},
                        "load"});
    };
    // 307 repeats method, headers and body. 303 asks for the result with GET, so the body goes,
    // and with it every header that describes it.
    EXPECT_THAT(post(307), testing::AllOf(StartsWith("POST"), HasSubstr("a/b"), EndsWith("load")));
    EXPECT_THAT(post(303), testing::AllOf(StartsWith("GET"), Not(HasSubstr("content-"))));
}

TEST_F(Client, RefusesUnsafeAndEndlessRedirects) {
    EXPECT_EQ(error_of(send({.url = redirect("SECURE", peer("PLAIN", "/echo"))})),
              "refused a redirect from https to http");
    EXPECT_EQ(error_of(send({.url = peer("PLAIN", "/redirect?to=file:///etc/passwd")})),
              "refused a redirect from http to file");
    // Without a `to` the redirects never come to an end, so the client's own limit has to stop
    // them.
    EXPECT_EQ(error_of(send({.url = peer("PLAIN", "/redirect")})), "too many redirects");
}

TEST_F(Client, GoesThroughTheEnvironmentsProxy) {
    const test::ScopedEnv proxy("all_proxy", peer("PROXY").origin());
    // A proxy is asked with the full address in the request line, which shows that the request
    // took that way.
    EXPECT_THAT(body_of({.url = behind_proxy(peer("PLAIN", "/echo"))}),
                StartsWith("GET http://peer"));
    EXPECT_THAT(body_of({.url = behind_proxy(peer("SECURE", "/echo"))}),
                HasSubstr("host: peer.test"));
    // The variable is still set, yet the peer's own address is asked directly, with just the path
    // in the request line.
    EXPECT_THAT(body_of({.url = peer("PLAIN", "/echo")}), StartsWith("GET /echo"));
}

TEST(Proxy, FollowsTheSystemSetting) {
    const auto choice = [](const char* url, const char* servers, const char* bypass = "") {
        return choose_proxy(must(Url::parse(url)), {servers, bypass});
    };
    EXPECT_EQ(choice("https://a.example", "p:1"), "p:1");
    // Of several servers the one for the URL's scheme wins.
    EXPECT_EQ(choice("https://a.example", "http=p:1;https=p:2;socks=p:3"), "p:2");
    // No entry is for https, so the SOCKS server serves instead, marked by its scheme. Without
    // one, as in the next case, the empty answer means no proxy.
    EXPECT_EQ(choice("https://a.example", "http=p:1 socks=p:3"), "socks4://p:3");
    EXPECT_EQ(choice("https://a.example", "http=p:1"), "");
    EXPECT_EQ(choice("https://a.example", "p:1", "10.*; *.Example"), "");
    // A pattern has to match the host to its end, and `<local>` covers only names without a dot.
    EXPECT_EQ(choice("https://a.example.org", "p:1", "*.example;<local>"), "p:1");
    EXPECT_EQ(choice("https://intranet", "p:1", "<local>"), "");
    // Loopback addresses go direct without being listed. A name that merely begins with 127 does
    // not.
    EXPECT_EQ(choice("http://127.0.0.2", "p:1"), "");
    EXPECT_EQ(choice("http://127.example", "p:1"), "p:1");
}

TEST_F(Client, RunsManyRequestsAtOnceOnOneWorker) {
    const Request gather{.url = peer("PLAIN", "/gather?count=30")};
    // Counting from 1 starts 29 requests, and the one below is the thirtieth. The peer answers
    // when all have arrived, so a request that blocked the only worker would keep the others from
    // ever being sent.
    for (int i = 1; i < 30; ++i) runtime.spawn(discard(client.send(gather)));
    EXPECT_EQ(body_of(gather), "together");
}

TEST_F(Client, HangsUpOnACancelledRequest) {
    async::Notify stop;
    // The raced task is a parameter and not a capture: the coroutine keeps its parameters, while
    // captures would go with the temporary lambda.
    const auto task = runtime.spawn([](Task<std::optional<Result<Response>>> raced) -> Task<> {
        EXPECT_FALSE(co_await std::move(raced));
    }(async::unless(stop.notified(), client.send({.url = peer("SECURE", "/silent?name=a")}))));
    // The request has to be open before it is stopped; otherwise the cancelling could come before
    // any connection exists.
    EXPECT_TRUE(peers_see("a open"));
    stop.notify_one();
    runtime.block_on(async::wait(task.ended()));
    EXPECT_TRUE(peers_see("a gone"));
}

TEST_F(Client, MayGoBeforeOrAfterTheRuntimeOfARequestUnderWay) {
    for (const bool client_first : {true, false}) {
        std::optional own_client = must(HttpClient::create(peer_options()));
        std::optional<async::Runtime> own_runtime(std::in_place, 2);
        // The bool becomes part of the name, so the second turn cannot mistake the first turn's
        // connection for its own.
        const Url silent = peer("PLAIN", fmt::format("/silent?name={}", client_first));
        own_runtime->spawn(discard(own_client->send({.url = silent})));
        EXPECT_TRUE(peers_see(fmt::format("{} open", client_first)));

        // In the other turn the client outlives the runtime and goes at the end of the loop's
        // body.
        if (client_first) own_client.reset();
        own_runtime.reset();
        EXPECT_TRUE(peers_see(fmt::format("{} gone", client_first)));
    }
}

}  // namespace
}  // namespace qvn::net
