#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "capture/thread.h"

/// Starts and stops the core: the shared state, the local server, the workers and the screen
/// reader.
namespace qvn::app::runtime {

/// The body of the capture thread, as `capture::run_capture_thread`.
using CaptureThread = void (*)(std::optional<SearchRect> search_rect,
                               async::WatchSender<capture::CaptureSnapshot> snapshots,
                               async::WatchReceiver<bool> shutdown);

struct StartOptions {
    /// In place of `config_dir`. A core in a folder of its own also keeps its own device tokens.
    std::optional<Path> folder;
    std::string version = "0.1.0";
    Duration pair_poll = 3s;
    std::shared_ptr<api::TokenStore> tokens;  ///< In place of the system's store.
    std::optional<std::uint16_t> port;        ///< In place of the setting.
    bool capture = false;                     ///< Whether to read the screen.
    async::Clock* clock = &async::system_clock();
    Random random = random_up_to;
    Result<net::HttpClient> (*http_client)() = api::client::http_client;  ///< Makes the one client.
    CaptureThread capture_thread = capture::run_capture_thread;
};

/// A running core. Dropping it without `shutdown` leaves its tasks running.
struct Core {
    std::shared_ptr<App> app;
    /// Keeps the snapshot channel open while the core runs, even after the capture thread ended.
    async::WatchSender<capture::CaptureSnapshot> capture;
    /// The local server, the capture task, the uploader, the feed, the installer and the catalogue.
    std::vector<async::TaskHandle> tasks;
};

/// Blocks briefly on the disk. The error is for the user to read, and leaves nothing running.
/// Another core can be started once this one is shut down.
Result<Core> start(async::Runtime& runtime, StartOptions options);

/// Tells everything to stop, gives each task up to five seconds, then saves the upload queue. A
/// task that overruns is left running, and the capture thread is not waited for.
Task<> shutdown(Core core);

}  // namespace qvn::app::runtime
