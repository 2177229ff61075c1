/*
 * Condenses the program's state into the values that the tray displays. Without a core, the status
 * is the start error and the badge is on. With one, the status joins the game, the server and the
 * pairing, as in "Game: paused · myhost: paired".
 */
#include "tray/view.h"

#include "desktop.h"

namespace quillvane::tray {
namespace {

using namespace qvn;
using capture::StripState;

// The strip outranks the process check, which decides only when the strip is neither live nor
// stale.
std::string_view game_word(StripState strip, bool game_running) {
    if (strip == StripState::live) return "live";
    if (strip == StripState::stale) return "paused";
    return game_running ? "running, addon not seen" : "not running";
}

// The refusal is tested first, so a server still marked as paired can read "pair again".
std::string_view pairing_word(const app::ServerStatus& server) {
    if (server.token_refused) return "pair again";
    return server.paired ? "paired" : "not paired";
}

}  // namespace

View current_view(const Desktop& desktop) {
    View view{.update = updates::pending_version(desktop),
              .autostart = desktop.shell.starts_at_login().value_or(false)};
    if (!desktop.app) {
        view.status = "Not running: " + desktop.start_error.value_or("unknown error");
        view.attention = true;
        return view;
    }

    const app::ServerStatus server = desktop.app->status().server;
    const StripState strip =
        desktop.app->capture.read([](const auto& snapshot) { return snapshot.strip; });
    const std::string& label = server.host.empty() ? desktop.manifest.package.name : server.host;
    view.status = fmt::format("Game: {} · {}: {}", game_word(strip, desktop.game_running()), label,
                              pairing_word(server));
    view.attention = !server.paired || server.token_refused;
    return view;
}

}  // namespace quillvane::tray
