/*
 * Reads a filter from text and applies it to events. `parse` gathers a default level and rules for
 * targets; `passes` starts from the default and lets the longest rule that covers the target
 * override it.
 */
#include "base/log_filter.h"

#include <array>

#include "base/text.h"

namespace qvn::logging {
namespace {

std::optional<Level> parse_level(std::string_view name) {
    constexpr std::array kNames = {"trace", "debug", "info", "warn", "error", "off"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // The position is the enum's value, so the names must keep the order of `Level`.
        if (text::equal_ignoring_ascii_case(name, kNames[i])) return static_cast<Level>(i);
    }
    return std::nullopt;
}

bool covers(std::string_view module, std::string_view target) {
    // Module "a::b" covers "a::b" and "a::b::c", but not "a::bc".
    return target == module ||
           (target.starts_with(module) && target.substr(module.size()).starts_with("::"));
}

}  // namespace

std::optional<Filter> Filter::parse(std::string_view text) {
    Filter filter;
    for (const std::string_view entry : text::split(text, ',')) {
        const auto sides = text::split(entry, '=');
        const auto level = parse_level(text::trim(sides.back()));
        if (!level || sides.size() > 2) return std::nullopt;
        if (sides.size() == 1) {
            filter.least_ = *level;
        } else {
            filter.rules_.push_back({std::string(text::trim(sides.front())), *level});
        }
    }
    return filter;
}

bool Filter::passes(Level level, std::string_view target) const {
    Level least = least_;
    std::size_t longest = 0;
    for (const Rule& rule : rules_) {
        // With `>=`, the later of two rules for the same target wins.
        if (rule.target.size() >= longest && covers(rule.target, target)) {
            longest = rule.target.size();
            least = rule.least;
        }
    }
    // A least level of `off` (5) refuses even `error` (4).
    return level >= least;
}

}  // namespace qvn::logging
