#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

enum class Faction { alliance, horde };

enum class Ruleset { normal, pvp, rp };

inline constexpr std::array kRulesets = {Ruleset::normal, Ruleset::pvp, Ruleset::rp};

/// The same word in the settings file, in JSON and in market ids.
std::string_view ruleset_text(Ruleset ruleset);
std::optional<Ruleset> parse_ruleset(std::string_view text);

/// The auction house of one faction on the realms of one ruleset.
struct MarketPair {
    Faction faction;
    Ruleset ruleset;

    bool operator==(const MarketPair&) const = default;
};

/// As in "forever.normal.alliance.us".
std::string market_id(Faction faction, Ruleset ruleset);

/// The ruleset's two markets, the Alliance's first.
std::array<MarketPair, 2> market_pairs(Ruleset ruleset);

/// None unless `text` is exactly one of the six ids.
std::optional<MarketPair> parse_market_id(std::string_view text);

}  // namespace qvn
