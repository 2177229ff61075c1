/*
 * Reads the manifest's "updater" entry into Settings. Lookups throw on a missing or mistyped
 * value; read_entry turns that into a failed result, and read adds what was being done.
 */
#include "updater/settings.h"

#include "base/text.h"

namespace quillvane::updater {
namespace {

// Names must match exactly: "Quiet" is an error, not a fallback to passive.
qvn::Result<InstallMode> install_mode(const std::string& name) {
    if (name == "basicUi") return InstallMode::basic_ui;
    if (name == "quiet") return InstallMode::quiet;
    if (name == "passive") return InstallMode::passive;
    return qvn::fail("{} is not an install mode", qvn::text::quoted(name));
}

qvn::Result<Settings> read_entry(const manifest::AppManifest& manifest) try {
    const auto& entry = manifest.settings.plugin_settings.at("updater");
    const auto mode = TRY(install_mode(entry.at("windows").at("installMode")));
    std::vector<qvn::net::Url> endpoints;
    // One bad address fails the whole entry. An empty list passes, and check then reports that
    // there is no endpoint.
    for (const auto& address : entry.at("endpoints")) {
        endpoints.push_back(TRY(qvn::net::Url::parse(address.get<std::string>())));
    }
    return Settings{
        .running_version = manifest.package.version,
        .endpoints = std::move(endpoints),
        .public_key = entry.at("pubkey"),
        .require_signed_version = entry.at("requireSignedVersion"),
        .install_mode = mode,
    };
} catch (const std::exception& missing_or_mistyped) {
    return qvn::fail("{}", missing_or_mistyped.what());
}

}  // namespace

qvn::Result<Settings> Settings::read(const manifest::AppManifest& manifest) {
    return qvn::context(read_entry(manifest), "reading the updater's settings");
}

}  // namespace quillvane::updater
