#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "wow/sources.h"

/// Finds the game's installs. It only reads, and what cannot be read means fewer installs.
namespace qvn::wow::install {

/// One flavor of the game, such as "_classic_beta_": a folder in the game's root folder.
struct Install {
    Path root;
    std::string flavor;
    Path exe;

    bool operator==(const Install&) const = default;
};

/// The installs by `flavor_rank`, then in the order of their roots. The first is the default.
std::vector<Install> list_installs(const Sources& sources);

/// The folders that may hold the game, normalised and each once: the configured one, Battle.net's,
/// the registry's, then the usual ones on each fixed drive.
std::vector<Path> candidate_roots(const Sources& sources);

/// `root` with the platform's separators and none at its end. A path that names a flavor's folder
/// is taken back to the game's.
Path normalize_root(const Path& root);

/// The flavor folders of `root` that hold a game executable, by name. Links do not count.
std::vector<Install> flavors_in_root(const Path& root);

/// 0, 1 or 2: the lower, the likelier that this is the game that the prices are for.
int flavor_rank(std::string_view flavor);

Path addons_dir(const Path& root, std::string_view flavor);

}  // namespace qvn::wow::install
