#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/client.h"
#include "api/token_store.h"
#include "app/catalogue/catalogue.h"
#include "app/queue/book_queue.h"
#include "app/settings_patch.h"
#include "app/status.h"
#include "async/clock.h"
#include "async/runtime.h"
#include "async/watch.h"
#include "base/random.h"
#include "capture/snapshot.h"

namespace qvn::app {

/// What a core is given at its start and keeps for life.
struct Setup {
    async::Runtime& runtime;
    async::Clock& clock;
    const Random random;
    const Path config_dir;
    const std::string version;
    const Duration poll_interval;  ///< Between two polls of a pairing.
    const std::uint16_t port;      ///< That the local page is bound to.
    const std::shared_ptr<api::TokenStore> tokens;
    const async::WatchReceiver<capture::CaptureSnapshot> capture;  ///< Copy it to wait on it.
};

/// The one shared state of a running core. Every member may be used from any thread.
///
/// Readers get copies, so no lock is held for long, nor two at once. A wake-up carries no data:
/// whoever is woken reads again what they need.
class App : public Setup {
public:
    /// Opens the upload queue in the configuration folder. `http` is the one HTTP client of the
    /// core.
    App(Setup setup, Config config, net::HttpClient http);

    Config config() const { return settings_.copy(); }

    /// The service that the settings name.
    api::ServiceBase server() const;

    /// The device token for `server`. Asks the token store each time.
    std::optional<std::string> token() const;

    /// Saves the patched settings, and only then applies them and bumps `settings_tick`, whether
    /// or not a value differs. Blocks on the disk.
    Result<Config> update_settings(const SettingsPatch& patch);

    AppStatus status() const { return state_.copy(); }

    /// Bumps `status_tick` only when `change` changed something. The changes that are made have
    /// names, in app/status_updates.h.
    void update_status(const std::function<void(AppStatus&)>& change);

    /// Happens from the moment that the core is told to stop.
    async::Event stopping() const { return shutdown.subscribe().raised(); }

    const api::ServiceClient web_client;
    queue::BookQueue queue;
    catalogue::Catalogue catalogue;

    const async::Tick settings_tick;   ///< The settings or the device token changed.
    const async::Tick status_tick;     ///< The status changed.
    const async::Tick install_tick;    ///< The user asked for the addon to be installed now.
    const async::Tick catalogue_tick;  ///< The game client is newer than the catalogue.
    const async::WatchSender<bool> shutdown;
    const async::WatchSender<std::optional<Path>> addons_dir;  ///< Of the chosen game install.

private:
    Guarded<Config> settings_;
    Guarded<AppStatus> state_;
};

}  // namespace qvn::app
