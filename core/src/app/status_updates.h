#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

/// Every change that is made to the status.
namespace qvn::app {

// The service and the account.

/// Names the service in use and clears its error. A new origin starts the feed's status afresh.
void set_server(App& app, const api::ServiceBase& base, bool paired);
/// Returns the text that it stored.
std::string set_server_error_config(App& app, const api::ApiError& error);
/// Returns the text that it stored.
std::string set_server_error_me(App& app, const api::ApiError& error);
void clear_server_error(App& app);
void apply_server_config(App& app, std::string_view env, const std::optional<api::Me>& me,
                         bool live, const std::optional<std::string>& cdn);
void set_token_refused(App& app);
void clear_token_refused(App& app);
void mark_unpaired(App& app);

// The pairing. A poll names the pairing that it means, and leaves any other as it is.

void start_pairing(App& app, const Pairing& pairing);
void pairing_expired(App& app, std::string_view pair_id);
/// `stored` is what became of the device token.
void pairing_finished(App& app, std::string_view pair_id, const Result<void>& stored);
void clear_pairing(App& app, std::optional<std::string_view> pair_id = std::nullopt);

// The feed.

void set_feed_error(App& app, std::string error);
/// Returns the text that it stored.
std::string set_feed_error_context(App& app, std::string_view context, const api::ApiError& error);
void set_feed_no_install(App& app);
void set_feed_error_prices_file(App& app, std::string_view reason);
void set_feed_error_writing(App& app, const Path& file, const Error& error);
void clear_feed_error(App& app);
void set_feed_via(App& app, std::string_view via);
void set_live_connected(App& app);
void set_live_disconnected(App& app);
/// Replaces the feed's error with `standing_error`, which is one that no write can mend.
void set_feed_written(App& app, std::vector<FeedMarket> markets, const Path& file,
                      std::optional<std::string> standing_error);

// The game.

void record_book(App& app, const strip::DecodedBook& book);
void set_addon_status(App& app, AddonStatus addon);

}  // namespace qvn::app
