#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::logging {

enum class Level { trace, debug, info, warn, error, off };

/// Which events are written. By default: info and above.
class Filter {
public:
    /// Reads a list such as "warn,qvn::app::feed=debug": a level for every target, and levels for
    /// single targets and all below them. None when any entry is malformed.
    static std::optional<Filter> parse(std::string_view text);

    /// The rule of the most specific target decides.
    bool passes(Level level, std::string_view target) const;

private:
    struct Rule {
        std::string target;
        Level least;
    };

    Level least_ = Level::info;
    std::vector<Rule> rules_;
};

}  // namespace qvn::logging
