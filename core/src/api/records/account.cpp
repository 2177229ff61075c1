#include "api/records/account.h"

#include "api/json/read.h"

namespace qvn::json {

using namespace api;

// clang-format off
template <>
constexpr auto schema<ServerConfig> = record(
    "ServerConfig",
    required("env", &ServerConfig::env),
    optional("clerkPublishableKey", &ServerConfig::clerk_publishable_key),
    optional("apiBase", &ServerConfig::api_base),
    optional("cdnBase", &ServerConfig::cdn_base));

template <>
constexpr auto schema<MeUser> = record(
    "MeUser",
    required("id", &MeUser::id),
    optional("email", &MeUser::email));

template <>
constexpr auto schema<Me> = record(
    "Me",
    optional("user", &Me::user),
    defaulted("roles", &Me::roles),
    defaulted("features", &Me::features),
    defaulted("now", &Me::now));

template <>
constexpr auto schema<MarketSummary> = record(
    "MarketSummary",
    required("market", &MarketSummary::market),
    defaulted("at", &MarketSummary::at),
    defaulted("items", &MarketSummary::items),
    optional("book", &MarketSummary::book));

template <>
constexpr auto schema<MarketsAnswer> = record(
    "MarketsAnswer",
    required("markets", &MarketsAnswer::markets),
    defaulted("now", &MarketsAnswer::now));
// clang-format on

}  // namespace qvn::json

namespace qvn::api::client {

Parsed<ServerConfig> parse_server_config(std::string_view body) {
    return json::read<ServerConfig>(body);
}

Parsed<Me> parse_me(std::string_view body) {
    return json::read<Me>(body);
}

Parsed<MarketsAnswer> parse_markets_answer(std::string_view body) {
    return json::read<MarketsAnswer>(body);
}

}  // namespace qvn::api::client
