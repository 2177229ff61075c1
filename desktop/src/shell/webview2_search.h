#pragma once

#include <utility>
#include <vector>

#include "base/path.h"
#include "base/result.h"

/// Where an installed WebView2 runtime is. The order of looking is decided here, on every
/// platform; windows/webview2.cpp asks the system and loads the library.
namespace quillvane::shell::webview2 {

/// What the system tells of the runtime's installs, machine-wide first in each list.
struct Installs {
    /// The version folders that the registry names, or why it names none.
    std::vector<qvn::Result<qvn::Path>> registered;
    /// The standard application folders, each with the names in it, or why they cannot be listed.
    std::vector<std::pair<qvn::Path, qvn::Result<std::vector<qvn::Path>>>> standard;
};

/// The places to look, in turn: each the runtime's library to try, or why that place has none.
/// The folders that the registry names come first, then the version folders of each standard
/// folder, the highest version first. A relative folder could lead anywhere, and is never tried,
/// whether the registry names it or it is a standard folder.
std::vector<qvn::Result<qvn::Path>> plan_search(const Installs& installs);

}  // namespace quillvane::shell::webview2
