#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/market.h"
#include "prices/lua.h"
#include "prices/market.h"

/// The prices file that the addon reads; docs/link-v1.md describes it.
namespace qvn::prices {

/// The global of the desktop program's file, the only one that says which transfers we read.
inline constexpr std::string_view kAppGlobal = "Quillvane_AppPrices";

inline constexpr std::size_t kMaxMarkets = 6;

struct PricesFile {
    /// Made by the desktop program, or published with the addon.
    enum class Source { app, release };

    /// The scanning preferences, for the addon to follow.
    struct Settings {
        bool scan;
        bool book;
        bool live;
        std::chrono::seconds stale;  ///< Written as five minutes to four hours.
    };

    std::int64_t at = 0;  ///< When the file is made, in Unix seconds.
    Source src = Source::app;
    std::string server;  ///< The price service's host.
    std::string env = "unknown";
    std::optional<Ruleset> ruleset;
    std::optional<Settings> settings;
    /// Borrowed, since a table takes megabytes. Unknown and repeated ids are left out.
    std::vector<std::reference_wrapper<const PricesMarket>> markets;
};

/// The text of `file`, which assigns it to `global`.
Result<std::string, lua::LuaWriteError> render_file(const PricesFile& file,
                                                    std::string_view global);

}  // namespace qvn::prices
