/*
 * Builds the JSON document that the page polls for, out of copies of the app's state. The
 * overloads of serialize turn the records into objects, and or_null picks the overload for a value
 * that may be absent. Two conventions meet here: status records drop their absent members through
 * without_nulls, while the settings and the game keep the key with a null. Keys are part of what
 * the page reads, so renaming one changes the interface.
 */
#include "app/server/status_document.h"

#include <nlohmann/json.hpp>

namespace qvn::app::server {
namespace {

using Json = nlohmann::json;

// Declared ahead of or_null, whose template calls serialize. These types live in other namespaces
// than this one, so overloads that are first declared further down would not be found when the
// template is instantiated.
Json serialize(const Pairing& pairing);
Json serialize(const api::UploadAnswer& answer);
Json serialize(const strip::TransferProgress& progress);
Json serialize(const strip::AddonState& addon);

Json serialize(const Path& path) {
    return path_text(path);
}

// Limited to integers, bool among them, and std::string, so that a record without its own overload
// fails to compile instead of being taken by this one.
template <class T>
    requires std::integral<T> || std::same_as<T, std::string>
Json serialize(const T& value) {
    return value;
}

template <class T>
Json or_null(const std::optional<T>& value) {
    // A default Json is null, which without_nulls can then remove.
    return value ? serialize(*value) : Json();
}

/// The status records leave out what is absent, where the settings and the game show a null.
Json without_nulls(Json object) {
    // Removes direct members only; a null deeper down stays. False, zero, an empty text and an
    // empty array are no nulls and stay as well. The value must be an object, or get_ref throws.
    std::erase_if(object.get_ref<Json::object_t&>(),
                  [](const auto& member) { return member.second.is_null(); });
    return object;
}

Json serialize(const Config& config) {
    // The bindings name every member, so adding one to either record stops the build here until it
    // is dealt with.
    const auto& [on, book, live, stale_minutes] = config.scan;
    const auto& [root, flavor, install] = config.wow;
    return {
        {"server", config.server},
        {"ruleset", ruleset_text(config.ruleset)},
        {"upload", config.upload},
        {"scan", {{"on", on}, {"book", book}, {"live", live}, {"staleMinutes", stale_minutes}}},
        {"wow", {{"root", or_null(root)}, {"flavor", or_null(flavor)}, {"install", install}}},
    };
}

Json serialize(const ServerStatus& server) {
    return without_nulls({
        {"url", server.url},
        {"host", server.host},
        {"env", server.env},
        {"paired", server.paired},
        {"token_refused", server.token_refused},
        {"features", server.features},
        {"email", or_null(server.email)},
        {"error", or_null(server.error)},
    });
}

// Leaves out pair_id on purpose: whoever holds it can obtain the device token.
Json serialize(const Pairing& pairing) {
    // In the order of Pairing::State, whose value is the index: expired is 1 and gives "expired".
    // A new state needs its text at the same place, or the index runs past the end.
    constexpr std::array kStates = {"waiting", "expired", "paired", "failed"};
    return without_nulls({
        {"code", pairing.code},
        {"url", pairing.url},
        {"expires", pairing.expires},
        {"state", kStates[std::to_underlying(pairing.state)]},
        {"error", or_null(pairing.error)},
    });
}

Json serialize(const FeedStatus& feed) {
    // Starts as an empty array, so that a feed without markets shows [] and not a null, which
    // would drop the key.
    Json markets = Json::array();
    for (const auto& [id, at, scan, keys] : feed.markets) {
        markets.push_back({{"id", id}, {"at", at}, {"scan", scan}, {"keys", keys}});
    }
    return without_nulls({
        {"mode", feed.mode},
        {"markets", markets},
        {"written", or_null(feed.written)},
        {"file", or_null(feed.file)},
        {"live_connected", feed.live_connected},
        {"via", or_null(feed.via)},
        {"cdn", or_null(feed.cdn)},
        {"error", or_null(feed.error)},
    });
}

Json serialize(const AddonStatus& addon) {
    Json installs = Json::array();
    // An install becomes a pair in an array, its identifier and then its folder. The explicit
    // Json::array keeps the two texts from being read as a key and its value.
    for (const auto& [id, folder] : addon.installs) installs.push_back(Json::array({id, folder}));
    return without_nulls({
        {"install", or_null(addon.install)},
        {"addons_dir", or_null(addon.addons_dir)},
        {"state", addon.state},
        {"version", or_null(addon.version)},
        {"bundled", addon.bundled},
        {"app_folder", addon.app_folder},
        {"game_running", addon.game_running},
        {"note", or_null(addon.note)},
        {"installs", installs},
    });
}

// Until the first book is read, last_book is missing while the two counts show 0.
Json serialize(const ScansStatus& scans) {
    return without_nulls({
        {"last_book", or_null(scans.last_book)},
        {"last_book_auctions", scans.last_book_auctions},
        {"books", scans.books},
    });
}

// An absent reason is dropped here, inside the answer; the queue's own without_nulls would not
// reach it.
Json serialize(const api::UploadAnswer& answer) {
    return without_nulls(
        {{"at", answer.at}, {"credited", answer.credited}, {"reason", or_null(answer.reason)}});
}

Json serialize(const queue::QueueStatus& queue) {
    return without_nulls({
        {"books", queue.books},
        {"names", queue.names},
        {"names_sent", queue.names_sent},
        {"last_book_sent", or_null(queue.last_book_sent)},
        {"last_answer", or_null(queue.last_answer)},
        {"last_error", or_null(queue.last_error)},
    });
}

Json serialize(const std::vector<queue::Elsewhere>& hosts) {
    Json list = Json::array();
    // An entry is an array, [key, batches, books], so the page depends on this order.
    for (const auto& [key, batches, books] : hosts) list.push_back({key, batches, books});
    return list;
}

Json serialize(const strip::TransferProgress& progress) {
    return {{"held", progress.held}, {"of", progress.of}};
}

/// The strip counts the rulesets from 1.
std::optional<Ruleset> ruleset_of(const strip::AddonState& addon) {
    // Zero and numbers past the last ruleset give nothing. The check must come before the
    // subtraction: 1 becomes index 0, while 0 would point before the first entry.
    if (addon.ruleset < 1 || addon.ruleset > kRulesets.size()) return std::nullopt;
    return kRulesets[addon.ruleset - 1];
}

Json tables_of(const strip::AddonState& addon) {
    // Tests one bit of the mask. With tables at 5, which is 4 + 1, main and appInUse are true and
    // the other three flags are false.
    const auto bit = [&](unsigned value) { return (addon.tables & value) != 0; };
    return {
        {"main", bit(1)},        {"app", bit(2)},          {"appInUse", bit(4)},
        {"appInvalid", bit(8)},  {"mainInvalid", bit(16)}, {"mainAt", addon.main_at},
        {"appAt", addon.app_at},
    };
}

Json transfer_of(const strip::AddonState& addon) {
    // An id of 0 stands for no transfer, shown as a null instead of an object of zeros.
    if (addon.transfer == 0) return nullptr;
    // Two numbers share passes: the low four bits are the current pass and the bits above are the
    // total. 0x32 gives pass 2 of 3.
    return {
        {"id", addon.transfer},       {"sent", addon.sent},          {"chunks", addon.chunks},
        {"pass", addon.passes & 0xF}, {"passes", addon.passes >> 4},
    };
}

Json serialize(const strip::AddonState& addon) {
    using enum strip::AddonFlag;
    const auto ruleset = ruleset_of(addon);
    // Does not go through without_nulls, so the keys stay when the faction, the ruleset or the
    // transfer is unknown and shows as a null.
    return {
        {"addonBuild", addon.addon_build},
        {"faction", addon.faction == 1   ? Json("Alliance")
                    : addon.faction == 2 ? Json("Horde")
                                         : Json()},
        {"ruleset", ruleset ? Json(ruleset_text(*ruleset)) : Json()},
        {"tables", tables_of(addon)},
        {"standingDown", has_flag(addon, StandingDown)},
        {"ahOpen", has_flag(addon, AhOpen)},
        {"inCombat", has_flag(addon, InCombat)},
        {"scanOn", has_flag(addon, ScanOn)},
        {"bookOn", has_flag(addon, BookOn)},
        {"liveOn", has_flag(addon, LiveOn)},
        {"throttled", has_flag(addon, Throttled)},
        {"missingApi", has_flag(addon, MissingApi)},
        {"errors", has_flag(addon, Errors)},
        {"appLoaded", has_flag(addon, AppLoaded)},
        {"serverTime", addon.server_time},
        {"lastScanAt", addon.last_scan_at},
        {"lastBookAt", addon.last_book_at},
        {"phase", addon.phase},
        {"lastResult", addon.last_result},
        {"progress", addon.progress},
        {"total", addon.total},
        {"lastItems", addon.last_items},
        {"backoff", addon.backoff},
        {"transfer", transfer_of(addon)},
        {"staleMinutes", addon.stale},
    };
}

Json game_of(const capture::CaptureSnapshot& screen, Ruleset configured) {
    // Without an addon, or with a ruleset number outside the known range, this stays empty and
    // rulesetMismatch is false: a mismatch is reported only when both sides are known.
    const auto shown = screen.addon ? ruleset_of(*screen.addon) : std::nullopt;
    return {
        {"strip", strip_state_text(screen.strip)},
        {"addon", or_null(screen.addon)},
        {"captureError", or_null(screen.capture_error)},
        {"colorShift", screen.color_shift},
        {"lastColorError", screen.last_color_error},
        {"crcFail", screen.crc_fail},
        {"hdr", screen.hdr},
        {"receiving", or_null(screen.transfers.receiving)},
        {"refused", screen.transfers.refused},
        {"rulesetMismatch", shown && *shown != configured},
    };
}

}  // namespace

Json status_document(const App& app) {
    // Copied once, so that the settings shown, the host and the ruleset compared with the game's
    // all come from the same configuration.
    const Config config = app.config();
    const AppStatus status = app.status();
    // Derived from the configuration just copied, not from status.server, which is a separate copy
    // and may differ for a moment. Both queue calls get the same host.
    const std::string host = api::client::service_base(config).host;
    return {
        {"version", app.version},
        {"now", app.clock.now_ms()},
        {"config", serialize(config)},
        {"server", serialize(status.server)},
        {"pairing", or_null(status.pairing)},
        {"feed", serialize(status.feed)},
        {"addon", serialize(status.addon)},
        {"scans", serialize(status.scans)},
        {"queue", serialize(app.queue.status(host))},
        {"elsewhere", serialize(app.queue.elsewhere(host))},
        {"game", game_of(app.capture.get(), config.ruleset)},
    };
}

}  // namespace qvn::app::server
