/*
 * Brings the core up step by step, with the tasks and the capture thread last, and winds it down
 * again. Captures travel from that thread over a watch channel, whose sender the `Core` also holds
 * and whose receiver the `App` is given. Stopping is a flag sent through the `App`, after which
 * the tasks are awaited in turn and the queue is saved.
 */
#include "app/runtime.h"

#include <system_error>
#include <thread>

#include "app/feed/feed.h"
#include "app/installer/installer.h"
#include "app/server/server.h"
#include "app/upload/capture_task.h"
#include "app/upload/catalogue_task.h"
#include "app/upload/uploader.h"
#include "base/fs.h"
#include "base/log.h"
#include "capture/thread.h"
#include "config/install_key.h"
#include "net/http_server.h"
#include "os/process.h"

namespace qvn::app::runtime {
namespace {

using Snapshots = async::WatchSender<capture::CaptureSnapshot>;

constexpr Logger kLog{"qvn::app::runtime"};
constexpr auto kStopGrace = 5s;

Result<net::HttpServer> bind_local_page(async::Runtime& runtime, std::uint16_t port) {
    auto listener = net::HttpServer::bind(runtime, port);
    if (listener) return listener;
    return fail("the local page's port 127.0.0.1:{} is taken ({}); is the app already running?",
                port, listener.error());
}

// A plain function that reads `app` before it returns. As a coroutine it would hold a reference to
// a local of `start`, which is gone once `start` returns.
Task<> serve_local_page(net::HttpServer listener, const std::shared_ptr<App>& app) {
    return std::move(listener).serve(server::router(app), app->stopping());
}

Result<void> spawn_capture_thread(CaptureThread run, const App& app, const Snapshots& snapshots) {
    // The detached thread can outlive the `App`, so it gets copies and no reference to it. A later
    // change of the search rectangle does not reach it.
    const auto body = [run, search_rect = app.config().search_rect, snapshots,
                       shutdown = app.shutdown.subscribe()] {
        os::set_thread_name("qvn-capture");
        // An exception that left the thread's body would end the process.
        std::ignore = contain_failure([&] { run(search_rect, snapshots, shutdown); });
    };
    try {
        std::thread(body).detach();
        return {};
    } catch (const std::system_error& error) {
        return fail("{}", error.what());
    }
}

void report_capture_error(const Snapshots& snapshots, const Error& error) {
    snapshots.send({.capture_error = fmt::format("Could not start screen capture: {}", error)});
}

// A thread that cannot start does not fail `start`: the core runs on, and the reason goes out as a
// snapshot.
void start_capture(const StartOptions& options, const Snapshots& snapshots, const App& app) {
    if (!options.capture) return;

    capture::set_dpi_awareness();
    const auto started = spawn_capture_thread(options.capture_thread, app, snapshots);
    if (started) return;

    kLog.error("capture thread: {}", started.error());
    report_capture_error(snapshots, started.error());
}

void log_started(const App& app) {
    kLog.info("quillvane app on http://127.0.0.1:{}/ ({})", app.port, app.server().origin);
}

}  // namespace

Result<Core> start(async::Runtime& runtime, StartOptions options) {
    const Path folder = options.folder.value_or(config_dir());
    TRY(context(fs::create_folders(folder), "creating {}", folder));
    Config config = TRY(context(Config::load(folder), "{}", Config::file(folder)));
    net::HttpServer listener = TRY(bind_local_page(runtime, options.port.value_or(config.port)));
    if (!options.tokens) {
        // Takes the option, not the resolved `folder`, so that the default, where it is empty, can
        // be told from a folder of its own.
        options.tokens = api::system_token_store(folder, install_key(options.folder));
    }
    net::HttpClient http = TRY(context(options.http_client(), "an HTTP client"));

    const Snapshots snapshots;
    const Setup setup{
        .runtime = runtime,
        .clock = *options.clock,
        .random = options.random,
        .config_dir = folder,
        .version = options.version,
        .poll_interval = options.pair_poll,
        .port = listener.port(),
        .tokens = options.tokens,
        .capture = snapshots.subscribe(),
    };
    const auto app = std::make_shared<App>(setup, std::move(config), std::move(http));

    Core core{.app = app, .capture = snapshots};
    // No later step returns an error, so a failed `TRY` above leaves no task running.
    core.tasks = {
        runtime.spawn(serve_local_page(std::move(listener), app)),
        runtime.spawn(uploader::queue_captures(app)),
        runtime.spawn(uploader::run(app)),
        runtime.spawn(feed::task(app)),
        runtime.spawn(installer::run(app)),
        runtime.spawn(catalogue::run(app)),
    };
    start_capture(options, snapshots, *app);
    log_started(*app);
    return core;
}

// `core` is taken by value, so the coroutine keeps the `App` alive while it waits.
Task<> shutdown(Core core) {
    App& app = *core.app;
    app.shutdown.send(true);
    for (const async::TaskHandle& task : core.tasks) {
        // Each wait has its own grace, so six tasks that all overrun take about 30 s.
        co_await async::wait_unless(task.ended(), app.clock.after(kStopGrace));
    }
    // Comes after the waits, since the tasks can change the queue until they end, and runs as
    // blocking work because it writes to the disk.
    co_await app.runtime.blocking([&] { app.queue.save_now(app.clock); });
}

}  // namespace qvn::app::runtime
