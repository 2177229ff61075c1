/*
 * Changes the status that the page shows, with a function for each kind of event. The changes go
 * through app.update_status, to which a function hands a lambda that edits the record. Events of a
 * pairing carry its pair_id, so that a late one cannot alter a pairing that has since replaced it.
 * The error functions that return a text give back the same words that they store.
 */
#include "app/status_updates.h"

namespace qvn::app {
namespace {

// False when no pairing is shown, so callers may use status.pairing after a true answer without a
// check of their own.
bool shows(const AppStatus& status, std::string_view pair_id) {
    return status.pairing && status.pairing->pair_id == pair_id;
}

void set_server_error(App& app, std::optional<std::string> error) {
    app.update_status([&](AppStatus& status) { status.server.error = std::move(error); });
}

}  // namespace

void set_server(App& app, const api::ServiceBase& base, bool paired) {
    app.update_status([&](AppStatus& status) {
        // Must be compared before the new url is stored below. What the feed holds, such as its
        // markets, file and error, belongs to the former service, so another origin starts it
        // afresh as "hourly"; the same origin keeps it.
        if (status.server.url != base.origin) {
            status.server.env = "unknown";
            status.feed = {.mode = "hourly"};
        }
        status.server.url = base.origin;
        status.server.host = base.host;
        status.server.paired = paired;
        status.server.error.reset();
    });
}

std::string set_server_error_config(App& app, const api::ApiError& error) {
    std::string text = fmt::format("GET /api/v1/config: {}", error);
    // Passes a copy, since the text is also returned.
    set_server_error(app, text);
    return text;
}

std::string set_server_error_me(App& app, const api::ApiError& error) {
    std::string text = fmt::format("GET /api/v1/me: {}", error);
    set_server_error(app, text);
    return text;
}

void clear_server_error(App& app) {
    set_server_error(app, std::nullopt);
}

void apply_server_config(App& app, std::string_view env, const std::optional<api::Me>& me,
                         bool live, const std::optional<std::string>& cdn) {
    // An answer may come without a user. Then the features are still taken from it, but the email
    // is cleared.
    const bool signed_in = me && me->user;
    app.update_status([&](AppStatus& status) {
        status.server.env = env;
        status.server.features = me ? me->features : std::vector<std::string>{};
        status.server.email = signed_in ? me->user->email : std::nullopt;
        // Only an answer with a user shows that the token was accepted. Without one, a refusal
        // noted earlier stays.
        if (signed_in) status.server.token_refused = false;
        status.feed.mode = live ? "live" : "hourly";
        status.feed.cdn = cdn;
    });
}

void set_token_refused(App& app) {
    app.update_status([](AppStatus& status) { status.server.token_refused = true; });
}

void clear_token_refused(App& app) {
    app.update_status([](AppStatus& status) { status.server.token_refused = false; });
}

void mark_unpaired(App& app) {
    app.update_status([](AppStatus& status) {
        status.server.paired = false;
        // With no token held there is none to be refused, so the two flags are reset together.
        status.server.token_refused = false;
    });
}

void start_pairing(App& app, const Pairing& pairing) {
    // Replaces whatever pairing was shown. Later events for the former pair_id no longer match it.
    app.update_status([&](AppStatus& status) { status.pairing = pairing; });
}

void pairing_expired(App& app, std::string_view pair_id) {
    app.update_status([&](AppStatus& status) {
        // The expiry may arrive after the user has cancelled or started again; then nothing
        // changes.
        if (shows(status, pair_id)) status.pairing->state = Pairing::State::expired;
    });
}

void pairing_finished(App& app, std::string_view pair_id, const Result<void>& stored) {
    app.update_status([&](AppStatus& status) {
        // Only the shown pairing takes the outcome, and the message of a failure with it. The
        // server's flags below are set in either case, because whether a token was stored does not
        // depend on what the window still shows.
        if (shows(status, pair_id)) {
            status.pairing->state = stored ? Pairing::State::paired : Pairing::State::failed;
            if (!stored) status.pairing->error = stored.error().message;
        }
        status.server.paired = stored.has_value();
        status.server.token_refused = false;
    });
}

void clear_pairing(App& app, std::optional<std::string_view> pair_id) {
    app.update_status([&](AppStatus& status) {
        // Without a pair_id, whatever is shown goes, as when the user cancels. With one, a newer
        // pairing is left alone.
        if (!pair_id || shows(status, *pair_id)) status.pairing.reset();
    });
}

void set_feed_error(App& app, std::string error) {
    app.update_status([&](AppStatus& status) { status.feed.error = std::move(error); });
}

std::string set_feed_error_context(App& app, std::string_view context, const api::ApiError& error) {
    std::string text = fmt::format("{}: {}", context, error);
    set_feed_error(app, text);
    return text;
}

void set_feed_no_install(App& app) {
    set_feed_error(app, "no WoW install found yet: nothing to write the prices into");
}

void set_feed_error_prices_file(App& app, std::string_view reason) {
    set_feed_error(app, fmt::format("the prices file: {}", reason));
}

void set_feed_error_writing(App& app, const Path& file, const Error& error) {
    set_feed_error(app, fmt::format("writing {}: {}", file, error));
}

void clear_feed_error(App& app) {
    app.update_status([](AppStatus& status) { status.feed.error.reset(); });
}

void set_feed_via(App& app, std::string_view via) {
    app.update_status([&](AppStatus& status) { status.feed.via = via; });
}

void set_live_connected(App& app) {
    app.update_status([](AppStatus& status) { status.feed.live_connected = true; });
}

void set_live_disconnected(App& app) {
    app.update_status([](AppStatus& status) { status.feed.live_connected = false; });
}

// Markets, time and path change in one update, so that they describe the same file. The time is
// that of this call.
void set_feed_written(App& app, std::vector<FeedMarket> markets, const Path& file,
                      std::optional<std::string> standing_error) {
    app.update_status([&](AppStatus& status) {
        // Replaces the former error even when nothing is given: a successful write clears it
        // unless the caller passes one that still holds.
        status.feed.error = std::move(standing_error);
        status.feed.markets = std::move(markets);
        status.feed.written = app.clock.now_ms();
        status.feed.file = path_text(file);
    });
}

void record_book(App& app, const strip::DecodedBook& book) {
    app.update_status([&](AppStatus& status) {
        // In Unix seconds, unlike the feed's written time, which is in milliseconds.
        status.scans.last_book = book.at;
        status.scans.last_book_auctions = book.auctions;
        ++status.scans.books;
    });
}

void set_addon_status(App& app, AddonStatus addon) {
    // Replaces the whole record, so the caller must fill in every member; one left out falls back
    // to its default and does not keep its former value.
    app.update_status([&](AppStatus& status) { status.addon = std::move(addon); });
}

}  // namespace qvn::app
