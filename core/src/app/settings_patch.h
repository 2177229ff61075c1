#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/config.h"

/// A change to the settings. What is absent stays as it is.
namespace qvn::app {

struct ScanPatch {
    std::optional<bool> on;
    std::optional<bool> book;
    std::optional<bool> live;
    std::optional<std::uint32_t> stale_minutes;
};

/// The texts are trimmed, and an empty one clears its setting.
struct WowPatch {
    std::optional<std::string> root;
    std::optional<std::string> flavor;
    std::optional<bool> install;
};

struct SettingsPatch {
    std::optional<std::string> server;
    std::optional<Ruleset> ruleset;
    std::optional<bool> upload;
    std::optional<ScanPatch> scan;
    std::optional<WowPatch> wow;
};

/// Checks no value: that is for whoever took the patch in.
Config patched(Config config, const SettingsPatch& patch);

}  // namespace qvn::app
