#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "manifest/semver.h"

namespace quillvane::updater {

/// A semantic version behind any number of "v" characters, as release tags are written.
std::optional<manifest::SemVer> parse_tag(std::string_view text);

/// Checks that a signature's trusted comment names the announced version. Nobody signs the
/// announcement, so without this an old release could be passed off as a new one.
///
/// The version stands in the first of the comment's tab-separated fields that begins with
/// "version:". A comment without one passes only when that is not `required`.
qvn::Result<void> check_signed_version(std::string_view trusted_comment, std::string_view announced,
                                       bool required);

}  // namespace quillvane::updater
