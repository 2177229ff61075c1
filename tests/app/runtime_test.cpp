/*
 * Starts whole cores against a test service and checks what start, a failing part and shutdown
 * leave behind. The fixture saves a config that names the service before any test runs, because
 * `start` reads it from the folder. Each test adjusts `options`, starts a core, acts on it through
 * its `app` or `capture`, and shuts it down on the fixture's threads. State that must outlive a
 * core is checked by opening the folder or starting again.
 */
#include "app/runtime.h"

#include "app/books.h"
#include "app/pair.h"
#include "async/manual_clock.h"
#include "support/service.h"
#include "support/support.h"

namespace qvn::app::runtime {
namespace {

using test::error_of;
using test::eventually;
using test::must;
using testing::EndsWith;
using testing::StartsWith;

// Atomic because the capture thread sets it while the test's own thread polls it.
std::atomic<bool> capture_thread_ended = false;

/// Fails as soon as it starts, and tells when its thread has let go of everything. Whoever starts
/// it clears `capture_thread_ended` first.
void failing_capture_thread(std::optional<SearchRect>, async::WatchSender<capture::CaptureSnapshot>,
                            async::WatchReceiver<bool>) {
    struct AtExit {
        ~AtExit() { capture_thread_ended = true; }
    };
    // A `thread_local` object is destroyed at the end of the thread, after the function's
    // parameters. A plain local would raise the flag while the thread still held its snapshot
    // sender.
    thread_local const AtExit at_exit;
    panic("the screen went away");
}

class CoreRuntime : public testing::Test {
protected:
    CoreRuntime() { must(Config{.server = service.origin()}.save(folder.path())); }

    // The core is moved into `shutdown`, so the caller must not use it afterwards.
    void stop(Core& core) { threads.block_on(shutdown(std::move(core))); }

    test::Service service;
    const test::TempFolder folder;
    async::ManualClock clock;
    async::Runtime threads{4};
    // Port 0 lets the system pick a free port, so tests can't collide; the real one is read from
    // `app->port`.
    StartOptions options{.folder = folder.path(), .pair_poll = 10ms, .port = 0};
};

// With the system's own token store and the screen reader, which may find no screen.
TEST_F(CoreRuntime, StartsAgainOnTheSamePortAndIsStillPaired) {
    options.capture = true;
    Core first = must(start(threads, options));
    // Asking for the very port the first core had makes the second start fail if the first still
    // listens on it.
    options.port = first.app->port;
    const auto snapshots = first.app->capture;
    // A weak pointer doesn't keep the app alive, so its expiry shows that every owner, tasks
    // included, has let go.
    const std::weak_ptr<App> first_app = first.app;

    must(threads.block_on(pair::start(first.app)));
    const std::string token = service.control("confirm-pairing")["token"];
    ASSERT_TRUE(eventually([&] { return first.app->status().server.email.has_value(); }));
    stop(first);
    EXPECT_TRUE(eventually([&] { return first_app.expired() && snapshots.closed(); }));

    options.capture = false;
    Core second = must(start(threads, options));
    EXPECT_EQ(second.app->token(), token);
    must(pair::unpair(*second.app));
    EXPECT_EQ(second.app->token(), std::nullopt);
    stop(second);
}

TEST_F(CoreRuntime, SaysWhyItCannotStart) {
    Core running = must(start(threads, options));
    options.port = running.app->port;
    const std::string taken = error_of(start(threads, options));
    // The system's own wording stands between the brackets and differs by platform, so only the
    // text around it is compared.
    EXPECT_THAT(taken, StartsWith(fmt::format("the local page's port 127.0.0.1:{} is taken (",
                                              *options.port)));
    EXPECT_THAT(taken, EndsWith("); is the app already running?"));
    stop(running);

    // Column 8 is where the quoted value starts: `port = ` takes up the first seven.
    const Path settings = folder.write("config.toml", "port = 'x'");
    EXPECT_THAT(error_of(start(threads, options)),
                StartsWith(path_text(settings) + ": TOML parse error at line 1, column 8"));

    // The path now names an existing file, so no folder can be created there.
    options.folder = settings;
    EXPECT_THAT(error_of(start(threads, options)),
                StartsWith(fmt::format("creating {}: ", settings)));
}

TEST_F(CoreRuntime, WithoutAnHttpClientStartsNothing) {
    options.tokens = std::make_shared<test::MemoryTokenStore>();
    options.http_client = [] -> Result<net::HttpClient> { return fail("no TLS provider"); };
    EXPECT_EQ(error_of(start(threads, options)), "an HTTP client: no TLS provider");
    // Only `options` itself may still hold the store: a higher count would mean that the failed
    // start left something running or leaked.
    EXPECT_EQ(options.tokens.use_count(), 1);
}

TEST_F(CoreRuntime, SnapshotsStillArriveAfterTheCaptureThreadFailed) {
    const test::LogCapture log;
    options.capture = true;
    options.capture_thread = failing_capture_thread;
    capture_thread_ended = false;
    Core core = must(start(threads, options));
    ASSERT_TRUE(eventually([] { return capture_thread_ended.load(); }));
    EXPECT_TRUE(log.contains("panic: "));
    // The core keeps a sender of its own, so the end of the thread's sender doesn't close the
    // channel, and the change below can still get through.
    EXPECT_FALSE(core.app->capture.closed());

    core.capture.modify([](capture::CaptureSnapshot& snapshot) {
        snapshot.transfers.books.push({.at = 1, .faction = 2, .entries = {{2589, 15, 20, 2, 4}}});
        return ++snapshot.transfers.books_total;
    });
    EXPECT_TRUE(eventually([&] { return core.app->status().scans.books == 1; }));
    stop(core);
}

TEST_F(CoreRuntime, AShutdownLeavesAHangingTaskBehindAndSavesTheQueue) {
    options.clock = &clock;
    options.tokens = std::make_shared<test::MemoryTokenStore>();
    must(options.tokens->save(service.base(), service.mint_token()));
    service.control("fault", {{"path", "/api/v1/ah/books"}, {"kind", "stall"}});
    Core core = must(start(threads, options));
    core.app->queue.push_book(service.base().host, test::small_book(test::kHorde, clock.now_ms()));
    // Waits for the upload to reach the service, so that the shutdown meets a request that is
    // already hanging.
    service.control("requests", {{"path", "/api/v1/ah/books"}, {"atLeast", 1}});

    const async::TaskHandle stopping = threads.spawn(shutdown(std::move(core)));
    ASSERT_TRUE(eventually([&] {
        // Time on this clock moves only here, 5 s at each look, so the shutdown's patience runs
        // out without a real wait.
        clock.advance(5s);
        return stopping.ended().take();
    }));

    const queue::BookQueue reopened(folder.path(), now_ms());
    // The stalled upload was never answered, so its book must still be pending on disk.
    EXPECT_EQ(reopened.status(service.base().host).books, 1u);
}

}  // namespace
}  // namespace qvn::app::runtime
