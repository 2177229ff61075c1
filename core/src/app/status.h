#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// What a running core knows about itself and its peers. The member names are the keys that the
/// page reads.
namespace qvn::app {

/// The price service, and this device's standing there.
struct ServerStatus {
    std::string url;  ///< The origin in use.
    std::string host;
    std::string env;      ///< "unknown" until the service has named it.
    bool paired = false;  ///< A device token is held.
    bool token_refused = false;
    std::vector<std::string> features;
    std::optional<std::string> email;
    std::optional<std::string> error;  ///< The last failure of the config or account request.

    bool operator==(const ServerStatus&) const = default;
};

/// The pairing that the user is shown.
struct Pairing {
    enum class State { waiting, expired, paired, failed };

    std::string code;
    std::string url;           ///< The link that confirms the code.
    std::string pair_id;       ///< Buys the device token, so it is never shown.
    std::int64_t expires = 0;  ///< Unix ms.
    State state = State::waiting;
    std::optional<std::string> error;

    bool operator==(const Pairing&) const = default;
};

struct FeedMarket {
    std::string id;
    std::int64_t at = 0;    ///< Of the prices, in Unix seconds.
    std::int64_t scan = 0;  ///< Of the scan behind them.
    std::uint64_t keys = 0;

    bool operator==(const FeedMarket&) const = default;
};

/// The price feed and the prices file.
struct FeedStatus {
    std::string mode;                     ///< "live" or "hourly".
    std::vector<FeedMarket> markets;      ///< In the file that was written last...
    std::optional<std::int64_t> written;  ///< ...at this time, in Unix ms...
    std::optional<std::string> file;      ///< ...to this path.
    bool live_connected = false;
    std::optional<std::string> via;  ///< Where the last snapshot came from: "cdn" or "api".
    std::optional<std::string> cdn;
    std::optional<std::string> error;

    bool operator==(const FeedStatus&) const = default;
};

/// The chosen game install, and the addon in it.
struct AddonStatus {
    std::optional<std::string> install;  ///< Its identifier, "folder|flavor".
    std::optional<std::string> addons_dir;
    std::string state;                   ///< "missing", "ours", "other" or "linked".
    std::optional<std::string> version;  ///< Of the addon found there.
    std::string bundled;                 ///< The version of the addon that we carry.
    bool app_folder = false;             ///< The data addon's folder is complete.
    bool game_running = false;
    std::optional<std::string> note;
    /// The identifier and the folder of every install found.
    std::vector<std::pair<std::string, std::string>> installs;

    bool operator==(const AddonStatus&) const = default;
};

/// The order books read from the screen since the core started.
struct ScansStatus {
    std::optional<std::int64_t> last_book;  ///< Unix seconds.
    std::uint64_t last_book_auctions = 0;
    std::uint64_t books = 0;

    bool operator==(const ScansStatus&) const = default;
};

struct AppStatus {
    ServerStatus server;
    std::optional<Pairing> pairing;
    FeedStatus feed;
    AddonStatus addon;
    ScansStatus scans;

    bool operator==(const AppStatus&) const = default;
};

}  // namespace qvn::app
