#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/fs.h"
#include "wow/bundle.h"

/// The addon's folder in an install. `addons` is the install's AddOns folder; every call blocks.
namespace qvn::wow::addon {

/// What stands where the addon belongs.
struct AddonState {
    enum class Kind {
        missing,
        ours,    ///< A folder with our marker file.
        other,   ///< A folder that another tool, or the player, put there.
        linked,  ///< A link or junction, as a developer sets up.
    };

    Kind kind = Kind::missing;
    std::string marker;                  ///< Of ours: the id of the bundle that it came from.
    std::optional<std::string> version;  ///< Of ours or another's, when it states one.

    /// The kind's name, as the status shows it.
    std::string_view text() const;

    bool operator==(const AddonState&) const = default;
};

/// Whatever cannot be read counts as absent.
AddonState inspect(const Path& addons);

struct InstallError {
    enum class Kind { linked, other, io };

    Kind kind;
    /// The path of the folder that was refused; for `io`, what failed on which path and why.
    std::string detail;

    bool operator==(const InstallError&) const = default;
};

/// `fs::rename`, or a test's stand-in for it.
using Rename = std::function<Result<void>(const Path& from, const Path& to)>;

/// Builds the addon's folder beside the present one and swaps the two. A link or another tool's
/// folder is refused before anything is written. After a failure the previous addon is in place.
Result<void, InstallError> install(const Path& addons, const Bundle& bundle,
                                   const Rename& rename = fs::rename);

}  // namespace qvn::wow::addon
