/*
 * Parses release versions and compares the one in a signature's trusted comment with the announced
 * one.
 */
#include "updater/versions.h"

#include "base/text.h"

namespace quillvane::updater {
namespace {

// From "file:a" and "version:1.5.0", parted by a tab, this yields "1.5.0". The result points into
// the comment's text and must not outlive it. A bare "version:" yields an empty text, not none, so
// it counts as present.
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view kLabel = "version:";
    for (const auto field : qvn::text::split(trusted_comment, '\t')) {
        if (field.starts_with(kLabel)) return field.substr(kLabel.size());
    }
    return std::nullopt;
}

bool same_version(std::string_view a, std::string_view b) {
    const auto left = parse_tag(a);
    const auto right = parse_tag(b);
    // When both parse, "v1.5.0" equals "1.5.0"; otherwise the texts must be identical.
    return left && right ? left == right : a == b;
}

}  // namespace

std::optional<manifest::SemVer> parse_tag(std::string_view text) {
    while (text.starts_with('v')) text.remove_prefix(1);
    return manifest::SemVer::parse(text);
}

qvn::Result<void> check_signed_version(std::string_view trusted_comment, std::string_view announced,
                                       bool required) {
    const auto version = signed_version(trusted_comment);
    if (!version && required) {
        return qvn::fail(
            "The update signature does not specify the version it was signed for, which "
            "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
            "`requireSignedVersion`.");
    }
    // A version that is present must match even when none is required.
    if (version && !same_version(*version, announced)) {
        return qvn::fail(
            "The update was signed for version {} but the update endpoint announced version {}. "
            "The endpoint response may have been tampered with to force installing a different "
            "release.",
            *version, announced);
    }
    return {};
}

}  // namespace quillvane::updater
