#pragma once

#include <string_view>

#include "base/path.h"
#include "base/result.h"

namespace quillvane {

/// The desktop program's own flags, kept in desktop.json beside the core's settings.
struct Prefs {
    bool first_run_done = false;
    /// The window must open at the next start, even a quiet one: an update closed it.
    bool reopen = false;

    static qvn::Result<Prefs> from_json(std::string_view text);

    bool operator==(const Prefs&) const = default;
};

/// A file that is missing, unreadable or malformed gives both flags false.
Prefs load_prefs(const qvn::Path& folder);

/// Replaces the file. After a failure the previous one is intact.
qvn::Result<void> save_prefs(const Prefs& prefs, const qvn::Path& folder);

}  // namespace quillvane
