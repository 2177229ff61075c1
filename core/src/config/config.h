#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/deployment.h"
#include "base/path.h"
#include "base/result.h"
#include "config/market.h"

namespace qvn {

inline constexpr std::uint16_t kDefaultPort = 47850;

/// The scanning preferences, which reach the addon through the prices file.
struct ScanConfig {
    bool on = true;    ///< Scan when the auction house opens.
    bool book = true;  ///< Read whole order books.
    bool live = true;  ///< Scan again while it stays open.
    std::uint32_t stale_minutes = 5;

    bool operator==(const ScanConfig&) const = default;
};

/// Which game install to use, and whether to keep the addon in it current.
struct WowConfig {
    std::optional<Path> root;  ///< The folder that holds the flavor folders.
    std::optional<std::string> flavor;
    bool install = true;

    bool operator==(const WowConfig&) const = default;
};

/// Left, top, right and bottom, in screen pixels.
using SearchRect = std::array<std::int32_t, 4>;

/// The settings file, config.toml.
struct Config {
    std::string server{deployment::kServiceOrigin};  ///< Checked only where it is used.
    Ruleset ruleset = Ruleset::normal;
    bool upload = true;
    std::uint16_t port = kDefaultPort;  ///< Of the local page.
    ScanConfig scan;
    WowConfig wow;
    std::optional<SearchRect> search_rect;  ///< Where to look when the game's window isn't found.

    static Path file(const Path& folder) { return folder / "config.toml"; }

    /// A missing file gives the defaults; a broken one is an error, never the defaults.
    static Result<Config> load(const Path& folder);

    /// Replaces the settings file. After a failure the previous file is intact.
    Result<void> save(const Path& folder) const;

    bool operator==(const Config&) const = default;
};

/// The user's configuration folder, which need not exist yet.
Path config_dir();

}  // namespace qvn
