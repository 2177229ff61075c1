#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/parsed.h"

/// What the service says about itself, the account and its markets. Times are Unix milliseconds.
namespace qvn::api {

struct ServerConfig {
    std::string env;
    std::optional<std::string> clerk_publishable_key;
    std::optional<std::string> api_base;
    std::optional<std::string> cdn_base;  ///< None: there is no CDN.

    bool operator==(const ServerConfig&) const = default;
};

struct MeUser {
    std::string id;
    std::optional<std::string> email;

    bool operator==(const MeUser&) const = default;
};

struct Me {
    std::optional<MeUser> user;
    std::vector<std::string> roles;
    std::vector<std::string> features;
    std::int64_t now = 0;

    bool operator==(const Me&) const = default;
};

struct MarketSummary {
    std::string market;
    std::int64_t at = 0;
    std::uint64_t items = 0;
    std::optional<std::int64_t> book;  ///< The time of its newest order book.

    bool operator==(const MarketSummary&) const = default;
};

struct MarketsAnswer {
    std::vector<MarketSummary> markets;
    std::int64_t now = 0;

    bool operator==(const MarketsAnswer&) const = default;
};

namespace client {

Parsed<ServerConfig> parse_server_config(std::string_view body);
Parsed<Me> parse_me(std::string_view body);
Parsed<MarketsAnswer> parse_markets_answer(std::string_view body);

}  // namespace client
}  // namespace qvn::api
