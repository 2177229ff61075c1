#pragma once

#include <optional>
#include <string_view>

#include "base/time.h"

namespace qvn::strip {

/// Keeps the lines that say what was given up from flooding the log: a strip that starts a new
/// transfer every frame would give one a frame. A few a minute are told whole, and one line once
/// the minute has ended counts the rest.
struct GivenUpLines {
    std::string_view what;         ///< What is given up, as in "transfers".
    std::optional<Instant> since;  ///< Start of the minute being counted; none before a give-up.
    int told = 0;                  ///< Told whole in that minute.
    int untold = 0;                ///< Given up in that minute but only counted.
};

namespace stream {

/// Takes note of one more given up at `now`, and answers whether it is to be told whole. The count
/// of a minute that has ended is told first.
bool tell_given_up(GivenUpLines& lines, Instant now);

/// Once the minute has ended, tells how many more were given up in it and counts afresh.
void end_minute(GivenUpLines& lines, Instant now);

/// Tells how many more were given up in the minute not yet ended, for when the count is dropped.
void tell_untold(const GivenUpLines& lines);

}  // namespace stream
}  // namespace qvn::strip
