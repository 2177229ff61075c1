/*
 * Handles the calls of the local API. A handler acts on the shared App and answers in JSON: the
 * status document, a small result, or an error code with a message. Settings pass through three
 * stages: the body is read, its values are checked, and the patch is stored, after which the new
 * status goes back to the page. Unreadable bodies are the exception to JSON, as their refusal is
 * passed on as it came.
 */
#include "app/server/routes.h"

#include <nlohmann/json.hpp>

#include "app/pair.h"
#include "app/server/settings_body.h"
#include "app/server/status_document.h"
#include "app/status_updates.h"

namespace qvn::app::server {
namespace {

using net::Reply;

constexpr std::uint32_t kLeastStaleMinutes = 5;
constexpr std::uint32_t kMostStaleMinutes = 240;

Reply json_reply(const nlohmann::json& body, std::uint16_t status = 200) {
    // An error text from the system or a library need not be UTF-8.
    return Reply::json(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Reply done() {
    return json_reply({{"ok", true}});
}

Reply refusal(std::uint16_t status, std::string_view code, const auto& error) {
    return json_reply({{"error", code}, {"message", fmt::format("{}", error)}}, status);
}

/// The patch as it is to be stored, with its server reduced to an origin.
Result<SettingsPatch> checked(SettingsPatch patch) {
    // TRY leaves the function with the failure if the address cannot be parsed. Reducing it to an
    // origin here lets put_settings compare it directly with the origin in use.
    if (patch.server) patch.server = TRY(api::client::parse_base(*patch.server)).origin;

    const auto stale = patch.scan ? patch.scan->stale_minutes : std::nullopt;
    // Both ends are allowed: 5 and 240 pass, 4 and 241 are refused. An absent value passes, as it
    // changes nothing.
    if (stale && (*stale < kLeastStaleMinutes || *stale > kMostStaleMinutes)) {
        return fail("staleMinutes must be {}..{}", kLeastStaleMinutes, kMostStaleMinutes);
    }
    return patch;
}

}  // namespace

Task<Reply> get_status(std::shared_ptr<App> app, net::IncomingRequest&) {
    co_return json_reply(status_document(*app));
}

Task<Reply> put_settings(std::shared_ptr<App> app, net::IncomingRequest& request) {
    auto given = co_await read_settings_body(request);
    if (!given) co_return std::move(given).error();
    // Checked before anything is stored, so one bad value refuses the whole patch and no part of
    // it takes effect.
    const auto patch = checked(*std::move(given));
    if (!patch) co_return refusal(400, "bad_request", patch.error());

    // Worked out before the save, while app->server() still gives the former origin to compare
    // with.
    const bool other_service = patch->server && *patch->server != app->server().origin;
    const auto saved =
        flatten(co_await app->runtime.blocking([&] { return app->update_settings(*patch); }));
    if (other_service) clear_pairing(*app);

    if (!saved) co_return refusal(500, "save_failed", saved.error());
    co_return json_reply(status_document(*app));
}

Task<Reply> post_pair(std::shared_ptr<App> app, net::IncomingRequest&) {
    const auto pairing = co_await pair::start(app);
    if (!pairing) co_return refusal(502, "pair_failed", pairing.error());
    co_return json_reply(
        {{"code", pairing->code}, {"expires", pairing->expires}, {"url", pairing->url}});
}

Task<Reply> post_pair_cancel(std::shared_ptr<App> app, net::IncomingRequest&) {
    clear_pairing(*app);
    co_return done();
}

Task<Reply> post_unpair(std::shared_ptr<App> app, net::IncomingRequest&) {
    const auto forgotten = pair::unpair(*app);
    co_return forgotten ? done() : refusal(500, "unpair_failed", forgotten.error());
}

Task<Reply> post_addon_install(std::shared_ptr<App> app, net::IncomingRequest&) {
    // The answer does not wait for the install. What comes of it is seen in the addon part of the
    // status document.
    async::bump_tick(app->install_tick);
    co_return done();
}

}  // namespace qvn::app::server
