#pragma once

#include <algorithm>
#include <memory>

#include "app/app.h"
#include "async/manual_clock.h"
#include "support/service.h"
#include "support/support.h"

namespace qvn::test {

/// An `App` in a folder of its own, on a manual clock, for a test to start the workers it wants.
/// Every back-off draws its longest wait.
class AppTest : public testing::Test {
protected:
    explicit AppTest(const Config& config = {}) : app(make_app(config)) {}

    ~AppTest() override { stop(); }

    /// Starts a worker, such as `app::uploader::run`.
    void start(Task<> (*worker)(std::shared_ptr<app::App>)) {
        workers_.push_back(runtime.spawn(worker(app)));
    }

    /// Stops the workers and waits for them.
    void stop() {
        app->shutdown.send(true);
        for (const auto& worker : workers_) runtime.block_on(async::wait(worker.ended()));
        workers_.clear();
    }

    /// Stops the workers and makes a new `App` in the same folder.
    void restart() {
        stop();
        app = make_app(app->config());
    }

    /// Waits until some worker has gone to sleep for exactly `pause`.
    [[nodiscard]] bool sleeps(Duration pause) const {
        return eventually([&] { return std::ranges::count(clock.sleeps(), pause) > 0; });
    }

    /// Waits for that sleep and lets it pass.
    [[nodiscard]] bool pass(Duration pause) {
        if (!sleeps(pause)) return false;
        clock.advance(pause);
        return true;
    }

    /// 2026-01-01 10:30:00 UTC.
    static constexpr std::int64_t kStartMs = 1'767'263'400'000;

    const TempFolder folder;
    async::ManualClock clock{kStartMs};
    async::Runtime runtime{2};
    const std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    const async::WatchSender<capture::CaptureSnapshot> screen;
    std::shared_ptr<app::App> app;

private:
    std::shared_ptr<app::App> make_app(const Config& config) {
        const app::Setup setup{
            .runtime = runtime,
            .clock = clock,
            .random = std::identity(),
            .config_dir = folder / "config",
            .version = "9.8.7",
            .poll_interval = 3s,
            .port = kDefaultPort,
            .tokens = tokens,
            .capture = screen.subscribe(),
        };
        return std::make_shared<app::App>(setup, config, must(api::client::http_client()));
    }

    std::vector<async::TaskHandle> workers_;
};

/// The same, set up to use a stand-in service whose clock stands at the start.
class ServedAppTest : public AppTest {
protected:
    ServedAppTest() { must(app->update_settings({.server = service.origin()})); }

    ~ServedAppTest() override { stop(); }

    void pair() { must(tokens->save(service.base(), service.mint_token())); }

    /// The requests to `path` so far, once there are at least `least`.
    Json requests(std::string_view path, int least = 0) {
        return service.control("requests", {{"path", path}, {"atLeast", least}});
    }

    Service service{{{"now", kStartMs}}};
};

}  // namespace qvn::test
