/*
 * Holds the core's shared settings and status, which are changed under their locks and announced
 * by a tick only after the lock is released, so that a woken reader need not wait for it.
 */
#include "app/app.h"

namespace qvn::app {

// `Setup` is a base and so is initialised first: `runtime`, `config_dir` and `clock` are ready for
// the members below.
App::App(Setup setup, Config config, net::HttpClient http)
    : Setup(std::move(setup)),
      web_client(runtime, std::move(http)),
      queue(config_dir, clock.now_ms()),
      settings_(std::move(config)) {}

api::ServiceBase App::server() const {
    return api::client::service_base(config());
}

std::optional<std::string> App::token() const {
    return tokens->load(server());
}

Result<Config> App::update_settings(const SettingsPatch& patch) {
    Config next;
    {
        // Held across the save, so that the file and the memory never disagree.
        const auto settings = settings_.lock();
        next = patched(*settings, patch);
        // A failed save returns here, before memory or the tick has changed.
        TRY(next.save(config_dir));
        *settings = next;
    }
    async::bump_tick(settings_tick);
    return next;
}

void App::update_status(const std::function<void(AppStatus&)>& change) {
    {
        const auto state = state_.lock();
        AppStatus next = *state;
        change(next);
        if (next == *state) return;
        *state = std::move(next);
    }
    async::bump_tick(status_tick);
}

}  // namespace qvn::app
