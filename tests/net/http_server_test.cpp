/*
 * Runs an HttpServer on a loopback port and checks its answers byte by byte, with clients that
 * write raw request text. The fixture's start() builds the routes, binds, and spawns the serving
 * task on the fixture's runtime, so a test calls it before it connects. One-off exchanges go
 * through ask(), while tests of a lasting connection hold a RawClient. Notifications steer the
 * timing: one stops the server, and two more show that the slow handler was entered and let it
 * finish.
 */
#include "net/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "async/notify.h"
#include "support/support.h"

namespace qvn::net {
namespace {

using test::must;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// A client that writes and reads the bytes themselves.
class RawClient {
public:
    RawClient(std::uint16_t port, std::string_view first_words) {
        socket_.connect({asio::ip::address_v4::loopback(), port});
        send(first_words);
    }

    void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }

    std::string read_through(std::string_view end) {
        // The read may take in more than `end`, so the surplus stays in received_ for the next
        // call. With "AB{}C" received and "{}" as the end, size is 4, "AB{}" is returned and "C"
        // is kept.
        const std::size_t size = asio::read_until(socket_, asio::dynamic_buffer(received_), end);
        return std::exchange(received_, received_.substr(size)).substr(0, size);
    }

    /// All that comes before the server hangs up.
    std::string read_rest() {
        boost::system::error_code end;
        // Without a completion condition this reads until an error, which is how the end of the
        // stream shows. The error is dropped, so a reset connection looks like an orderly close.
        asio::read(socket_, asio::dynamic_buffer(received_), end);
        return std::exchange(received_, {});
    }

private:
    // Declared before the socket, which is built on it and has to be destroyed first.
    asio::io_context context_;
    asio::ip::tcp::socket socket_{context_};
    std::string received_;
};

Task<Reply> guard(IncomingRequest& request, const Handler& next) {
    // Answers without calling next, so the body stays unread and the reply carries no x-guarded
    // header.
    if (request.headers.get("x-intruder")) co_return Reply::text(403, "forbidden");
    // The header is set on the way out, which marks the router's own 405 replies as well as those
    // of handlers.
    Reply reply = co_await next(request);
    reply.headers.set("x-guarded", "yes");
    co_return reply;
}

Task<Reply> echo_body(IncomingRequest& request) {
    // Ten bytes pass and eleven do not. The error tells a body that is too large (413) from one
    // that is malformed (400).
    auto body = co_await request.read_body(10);
    if (!body) co_return Reply::text(body.error().too_large ? 413 : 400, body.error().reason);
    co_return Reply::text(200, *body);
}

Task<Reply> echo_path(IncomingRequest& request) {
    if (request.path == "/broken") panic("a broken handler");
    co_return Reply::text(200, fmt::format("<{}{}>", request.authority.value_or(""), request.path));
}

class Server : public testing::Test {
protected:
    // An hour keeps the client timeout out of tests that are not about it.
    void start(ServerTimeouts timeouts = {.client = 1h}) {
        Router router;
        router.route("PUT", "/echo", echo_body).fallback(echo_path).layer(guard);
        router.route("GET", "/slow", [this](IncomingRequest&) -> Task<Reply> {
            slow_entered.notify_one();
            // Holds the request open until the test releases it, so a stop can arrive while it is
            // under way.
            co_await async::wait(slow_released.notified());
            co_return Reply{.body = std::string_view("at last")};
        });
        HttpServer server = must(HttpServer::bind(runtime, 0));
        // Port 0 lets the system choose, so the real number is read back here, before serve()
        // consumes the server.
        port = server.port();
        serving = runtime.spawn(std::move(server).serve(router, stop.notified(), timeouts));
    }

    /// The whole answer to one request; `rest` is further header lines, a blank one and the body.
    std::string ask(std::string_view method_and_target, std::string_view rest = "\r\n") {
        // Closing after the answer is what lets read_rest() return. `rest` continues the header
        // block, so it has to supply the blank line itself.
        const auto request =
            fmt::format("{} HTTP/1.1\r\nConnection: close\r\n{}", method_and_target, rest);
        return RawClient(port, request).read_rest();
    }

    // The notifications are declared before the runtime and so outlive it, since its tasks may
    // still refer to them while it is torn down.
    async::Notify stop;
    async::Notify slow_entered;
    async::Notify slow_released;
    async::Runtime runtime{2};
    std::uint16_t port = 0;
    std::optional<async::TaskHandle> serving;
};

TEST_F(Server, RoutesByExactPathAndMethodBehindTheMiddleware) {
    start();
    // The length is that of "</echo/>", 8 bytes. HEAD has to announce the same length and send no
    // body.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nx-guarded: yes\r\n"
        "Content-Length: 8\r\nConnection: close\r\n\r\n";
    // The final slash makes this a different path from "/echo", so the fallback answers instead of
    // the PUT route.
    EXPECT_EQ(ask("GET /echo/?a"), head + "</echo/>");
    EXPECT_EQ(ask("HEAD /echo/"), head);
    EXPECT_THAT(ask("GET //a/../%2E"), EndsWith("<//a/../%2E>"));
    EXPECT_THAT(ask("GET http://host:1/a?b"), EndsWith("<host:1/a>"));
    EXPECT_THAT(ask("GET http://host?b"), EndsWith("<host/>"));

    const auto refusal = [](std::string allowed) {
        return StartsWith("HTTP/1.1 405 Method Not Allowed\r\nAllow: " + allowed + "\r\nx-guarded");
    };
    // The query plays no part in the match, so this reaches "/echo" and is refused for its method.
    EXPECT_THAT(ask("GET /echo?a"), refusal("PUT"));
    EXPECT_THAT(ask("POST /slow"), refusal("GET,HEAD"));
    EXPECT_THAT(ask("BREW /other"), refusal("GET,HEAD"));
}

TEST_F(Server, LeavesABodyOverTheLimitToTheGuardAndTheHandler) {
    start();
    // The first chunk holds 5 bytes. A second of 5 reaches the limit of 10 exactly, and one of 6
    // passes it.
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n5\r\n01234\r\n";
    const std::string huge =
        fmt::format("Content-Length: {}\r\n\r\n", 3_MiB) + std::string(3_MiB, 'x');
    const auto too_large = AllOf(StartsWith("HTTP/1.1 413"), EndsWith("length limit exceeded"));

    EXPECT_THAT(ask("PUT /echo", "Content-Length: 10\r\n\r\n0123456789"), EndsWith("0123456789"));
    EXPECT_THAT(ask("PUT /echo", chunked + "5\r\n56789\r\n0\r\n\r\n"), EndsWith("0123456789"));
    // No body follows, so the refusal has to come from the declared length alone.
    EXPECT_THAT(ask("PUT /echo", "Content-Length: 11\r\n\r\n"), too_large);
    EXPECT_THAT(ask("PUT /echo", chunked + "6\r\n56789a\r\n0\r\n\r\n"), too_large);
    // The client writes all 3 MiB before it reads, so the early refusal has to survive until then.
    EXPECT_THAT(ask("PUT /echo", huge), too_large);
    EXPECT_THAT(ask("PUT /echo", "X-Intruder: 1\r\n" + huge), EndsWith("forbidden"));
    EXPECT_THAT(ask("PUT /echo", chunked + "zz\r\n"), StartsWith("HTTP/1.1 400"));
}

TEST_F(Server, AsksForABodyOnlyWhenAHandlerWantsIt) {
    start();
    const std::string head = "PUT /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n";
    RawClient client(port, head + "\r\n");
    // The interim answer is prompted by echo_body asking for the body, which the client sends only
    // afterwards.
    EXPECT_EQ(client.read_through("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send("{}");
    EXPECT_THAT(client.read_through("{}"), StartsWith("HTTP/1.1 200"));

    // The guard replies without reading the body, so 403 comes first, with no 100 before it. The
    // client never sends the two bytes it announced, and the server has to hang up for read_rest()
    // to return.
    client.send(head + "X-Intruder: 1\r\n\r\n");
    EXPECT_THAT(client.read_rest(), StartsWith("HTTP/1.1 403"));
}

TEST_F(Server, KeepsAConnectionInStepPastUnreadBodiesAndBrokenHandlers) {
    const test::LogCapture log;
    start();
    // These 26 bytes are the body of the refused POST. A server that left them in the stream would
    // answer them as a request of their own.
    const std::string smuggled = "GET /smuggled HTTP/1.1\r\n\r\n";
    RawClient client(port, fmt::format("POST /a HTTP/1.1\r\nContent-Length: {}\r\n\r\n{}"
                                       "GET /broken HTTP/1.1\r\n\r\nGET /last HTTP/1.0\r\n\r\n",
                                       smuggled.size(), smuggled));
    // HTTP/1.0 in the last request ends the connection, and with it the read.
    EXPECT_THAT(client.read_rest(), AllOf(StartsWith("HTTP/1.1 405"), HasSubstr("HTTP/1.1 500"),
                                          EndsWith("</last>"), Not(HasSubstr("smuggled"))));
    EXPECT_TRUE(log.contains("a broken handler"));
}

TEST_F(Server, RefusesWhatIsNotHttp) {
    start();
    EXPECT_THAT(RawClient(port, "\x16\x03\x01 hello\r\n\r\n").read_rest(),
                StartsWith("HTTP/1.1 400"));
    // Two lengths that disagree leave it open where the body ends.
    EXPECT_THAT(ask("PUT /echo", "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab"),
                StartsWith("HTTP/1.1 400"));
    // The header line has no end, so the refusal has to come while it is still being received.
    EXPECT_THAT(ask("GET /", "Cookie: " + std::string(100_KiB, 'x')), StartsWith("HTTP/1.1 431"));
    EXPECT_THAT(ask("GET /", "Host: a\r\nhost: a\r\n\r\n"), StartsWith("HTTP/1.1 400"));
}

// Stalls before the first byte, within the request line, and one byte short of the body.
constexpr std::string_view kStalls[] = {"", "GET / HT",
                                        "PUT /echo HTTP/1.1\r\nContent-Length: 2\r\n\r\n{"};

TEST_F(Server, DropsAClientThatStalls) {
    start({.client = 50ms});
    // An empty result means that the server hung up without sending any answer.
    for (const std::string_view stall : kStalls) EXPECT_EQ(RawClient(port, stall).read_rest(), "");
}

TEST_F(Server, StopsPastStalledClientsButFinishesARequestUnderWay) {
    start();
    RawClient stalled[] = {{port, kStalls[0]}, {port, kStalls[1]}, {port, kStalls[2]}};
    RawClient patient(port, "GET /slow HTTP/1.1\r\n\r\n");
    // Without this wait the stop could overtake the request, which would then not be under way.
    runtime.block_on(async::wait(slow_entered.notified()));

    stop.notify_one();
    for (RawClient& client : stalled) EXPECT_EQ(client.read_rest(), "");
    // The slow request is still held, so serving must not have ended yet.
    EXPECT_FALSE(serving->ended().take());

    slow_released.notify_one();
    // The client did not ask for a close; the stopping server announces it.
    EXPECT_THAT(patient.read_rest(), EndsWith("Connection: close\r\n\r\nat last"));
    runtime.block_on(async::wait(serving->ended()));
}

TEST_F(Server, HoldsItsPortAloneAndFreesItAtTheStop) {
    start();
    EXPECT_FALSE(HttpServer::bind(runtime, port));
    // The server hangs up first, which leaves its end of the connection lingering.
    EXPECT_THAT(ask("GET /"), EndsWith("</>"));

    stop.notify_one();
    runtime.block_on(async::wait(serving->ended()));
    // Binding again has to succeed despite the lingering connection.
    EXPECT_EQ(must(HttpServer::bind(runtime, port)).port(), port);
}

}  // namespace
}  // namespace qvn::net
