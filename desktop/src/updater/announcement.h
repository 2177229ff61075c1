#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "manifest/semver.h"
#include "updater/updater.h"

namespace quillvane::updater {

/// What the text of latest.json offers a program of that version on that platform: none unless the
/// release is a later one. Fails when the text is malformed, and when a later release has no
/// package for the platform.
qvn::Result<std::optional<Update>> find_update(std::string_view announcement,
                                               const manifest::SemVer& running,
                                               std::string_view platform);

}  // namespace quillvane::updater
