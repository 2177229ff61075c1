#include "app/feed/source.h"

#include "base/log.h"
#include "base/text.h"

namespace qvn::app::source {
namespace {

constexpr Logger kLog{"qvn::app::source"};
constexpr std::uint32_t kFileVersion = 1;

std::string join(const std::string& cdn, std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    return cdn + std::string(path);
}

Task<api::ApiResult<api::Snapshot>> load_from_cdn(const api::ServiceClient& client,
                                                  const feed::FeedState& state,
                                                  const std::string& market) {
    if (!state.cdn) co_return api::fail_call("no CDN");

    const std::string latest = join(*state.cdn, fmt::format("snap/v1/{}/latest.json", market));
    const api::SnapshotPointer pointer = CO_TRY(co_await client.cdn_pointer(latest));
    if (pointer.v != kFileVersion || pointer.market != market) {
        co_return api::fail_call("a pointer of {} v{}", pointer.market, pointer.v);
    }
    const std::string file =
        CO_TRY(resolve_cdn_url(join(*state.cdn, pointer.path), state.cdn, state.base));
    co_return about(market, co_await client.cdn_snapshot(file));
}

}  // namespace

std::optional<std::string> cdn_base(const std::optional<std::string>& announced) {
    if (!announced || !api::client::parse_base(*announced)) return std::nullopt;
    const auto url = net::Url::parse(text::trim(*announced));
    if (!url || url->query() || url->fragment()) return std::nullopt;
    return url->text() + (url->path().ends_with('/') ? "" : "/");
}

api::ApiResult<std::string> resolve_cdn_url(std::string_view url,
                                            const std::optional<std::string>& cdn,
                                            const api::ServiceBase& service) {
    // Read once: an address from a live message may be as long as the message. A text under the
    // CDN's base has its scheme and host, and no user name before the host.
    const auto resolved = net::Url::parse(url);
    if (resolved && !resolved->has_credentials() &&
        (resolved->origin() == service.origin || (cdn && resolved->text().starts_with(*cdn)))) {
        return std::string(url);
    }
    return api::fail_call("a URL outside the CDN");
}

Task<api::ApiResult<LoadedSnapshot>> load_snapshot(const api::ServiceClient& client,
                                                   const feed::FeedState& state,
                                                   const std::string& market) {
    auto from_cdn = co_await load_from_cdn(client, state, market);
    if (from_cdn) co_return LoadedSnapshot{*std::move(from_cdn), "cdn"};
    kLog.info("feed: the CDN's snapshot of {}: {}; asking the API", market, from_cdn.error());

    api::Snapshot from_api = CO_TRY(about(market, co_await client.snapshot(state.base, market)));
    co_return LoadedSnapshot{std::move(from_api), "api"};
}

Task<api::ApiResult<api::Change>> load_change(const api::ServiceClient& client,
                                              const feed::FeedState& state,
                                              const std::string& market, const std::string& url) {
    const std::string file = CO_TRY(resolve_cdn_url(url, state.cdn, state.base));
    api::Change change = CO_TRY(co_await client.cdn_change(file));
    if (change.v != kFileVersion || change.market != market) {
        co_return api::fail_call("a change of {} v{} for {}", change.market, change.v, market);
    }
    co_return change;
}

}  // namespace qvn::app::source
