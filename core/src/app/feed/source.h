#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/client.h"
#include "app/feed/state.h"

/// Where prices come from: the CDN, with the API behind it.
namespace qvn::app::source {

/// The address that the service gave for its CDN, ending in "/"; none unless it is a usable one.
std::optional<std::string> cdn_base(const std::optional<std::string>& announced);

/// `url` when a file may be fetched from there: once its dot segments are resolved, it must lie
/// under the CDN's base or on the service itself.
api::ApiResult<std::string> resolve_cdn_url(std::string_view url,
                                            const std::optional<std::string>& cdn,
                                            const api::ServiceBase& service);

struct LoadedSnapshot {
    api::Snapshot snapshot;
    std::string_view via;  ///< "cdn" or "api".
};

/// The error is the API's; a failure of the CDN before it is only logged.
Task<api::ApiResult<LoadedSnapshot>> load_snapshot(const api::ServiceClient& client,
                                                   const feed::FeedState& state,
                                                   const std::string& market);

/// A change or checkpoint file of `market`.
Task<api::ApiResult<api::Change>> load_change(const api::ServiceClient& client,
                                              const feed::FeedState& state,
                                              const std::string& market, const std::string& url);

/// Turns an answer about another market into a failure.
template <class Answer>
api::ApiResult<Answer> about(const std::string& market, api::ApiResult<Answer> answer) {
    if (!answer || answer->market == market) return answer;
    return api::fail_call("asked for {}, got {}", market, answer->market);
}

}  // namespace qvn::app::source
