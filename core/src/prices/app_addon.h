#pragma once

#include <string_view>

#include "base/path.h"
#include "base/result.h"

/// The data addon: a folder beside the main addon whose only job is to make the game load our
/// prices file. `addons` is an install's AddOns folder. Every call blocks on the disk, and those
/// that write into the folder take turns.
namespace qvn::prices::lua {

inline constexpr std::string_view kAppFolder = "Quillvane_App";

Path app_prices_path(const Path& addons);

/// Whether the table of contents and the prices file are both there, as plain files.
bool app_addon_present(const Path& addons);

/// Creates or repairs the folder and tells whether that took a write. Real prices are never
/// replaced, and a folder that is a link is left as it is. The first call of a run for a folder
/// also removes the temporary files of writes that were broken off, by a kill for one.
Result<bool> ensure_app_addon(const Path& addons, std::string_view version);

/// Replaces the prices file unless it holds `bytes` already, and tells whether it did.
Result<bool> write_app_prices(const Path& addons, std::string_view bytes);

/// Replaces `target`, creating the folders above it. After a failure the previous file is intact
/// and no temporary file remains.
Result<void> write_atomic(const Path& target, std::string_view bytes);

}  // namespace qvn::prices::lua
