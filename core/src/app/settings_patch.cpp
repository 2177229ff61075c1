/*
 * Applies a patch to a copy of the configuration, member by member. A member that the patch leaves
 * empty keeps its setting, and the nested scan and wow patches are entered only when present.
 */
#include "app/settings_patch.h"

#include "base/text.h"

namespace qvn::app {
namespace {

template <class T>
void assign(T& setting, const std::optional<T>& given) {
    if (given) setting = *given;
}

std::optional<std::string> unless_blank(std::string_view given) {
    // "  retail " becomes "retail", and a text of blanks alone becomes nothing.
    const std::string_view trimmed = text::trim(given);
    return trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
}

void apply(ScanConfig& scan, const ScanPatch& patch) {
    assign(scan.on, patch.on);
    assign(scan.book, patch.book);
    assign(scan.live, patch.live);
    assign(scan.stale_minutes, patch.stale_minutes);
}

void apply(WowConfig& wow, const WowPatch& patch) {
    // Two kinds of absence meet here: no root in the patch keeps the setting, while a blank root
    // clears it. A plain assign could not tell them apart.
    if (patch.root) {
        const auto root = unless_blank(*patch.root);
        wow.root = root ? std::optional(path_from_text(*root)) : std::nullopt;
    }
    if (patch.flavor) wow.flavor = unless_blank(*patch.flavor);
    assign(wow.install, patch.install);
}

}  // namespace

// Takes the configuration by value, so the caller's own stays unchanged until it stores the
// result.
Config patched(Config config, const SettingsPatch& patch) {
    assign(config.server, patch.server);
    assign(config.ruleset, patch.ruleset);
    assign(config.upload, patch.upload);
    if (patch.scan) apply(config.scan, *patch.scan);
    if (patch.wow) apply(config.wow, *patch.wow);
    return config;
}

}  // namespace qvn::app
