/*
 * Turns rulesets and markets into text and back. Parsing formats each known value and compares, so
 * it accepts exactly what formatting produces, letter case included.
 */
#include "config/market.h"

#include <utility>

#include <fmt/format.h>

namespace qvn {

std::string_view ruleset_text(Ruleset ruleset) {
    constexpr std::array kTexts = {"normal", "pvp", "rp"};
    // The words stand in the order of the enumerators; a ruleset added to or moved in the enum
    // needs the same change here.
    return kTexts[std::to_underlying(ruleset)];
}

std::optional<Ruleset> parse_ruleset(std::string_view text) {
    for (const Ruleset ruleset : kRulesets) {
        if (ruleset_text(ruleset) == text) return ruleset;
    }
    return std::nullopt;
}

std::string market_id(Faction faction, Ruleset ruleset) {
    return fmt::format("forever.{}.{}.us", ruleset_text(ruleset),
                       faction == Faction::alliance ? "alliance" : "horde");
}

std::array<MarketPair, 2> market_pairs(Ruleset ruleset) {
    return {{{Faction::alliance, ruleset}, {Faction::horde, ruleset}}};
}

std::optional<MarketPair> parse_market_id(std::string_view text) {
    for (const Ruleset ruleset : kRulesets) {
        for (const MarketPair pair : market_pairs(ruleset)) {
            if (market_id(pair.faction, pair.ruleset) == text) return pair;
        }
    }
    return std::nullopt;
}

}  // namespace qvn
