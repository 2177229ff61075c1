/*
 * Turns the hints in `Sources` into an ordered list of game installs. The hints become paths in a
 * fixed order, are normalised and lose their repeats; each root that is left is then searched for
 * flavor folders with a game executable. The order of the hints matters to the end, because it
 * decides between installs of equal rank. Nothing is cached, so each listing reads the disk again.
 */
#include "wow/install.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "base/fs.h"
#include "base/text.h"
#include "os/game_process.h"
#include "wow/product_db.h"

namespace qvn::wow::install {
namespace {

constexpr char kSeparator = Path::preferred_separator;

constexpr std::array kUsualFolders{
    "Program Files (x86)/World of Warcraft",
    "Battle.net/World of Warcraft",
    "Games/World of Warcraft",
    "World of Warcraft",
};

bool is_flavor_name(std::string_view name) {
    // The length test rules out "__", which would pass the other two with nothing between its
    // underscores.
    return name.size() > 2 && name.starts_with('_') && name.ends_with('_');
}

/// The root of a drive, or of the whole file system, needs its separator.
std::string_view without_trailing_separators(std::string_view path) {
    // On Windows "C:\Games\" becomes "C:\Games", but "C:\" stays whole, because "C:" alone means
    // the current folder of that drive. A path of nothing but separators gives `npos` and stays
    // whole too.
    const std::size_t last = path.find_last_not_of(kSeparator);
    return last == std::string_view::npos || path[last] == ':' ? path : path.substr(0, last + 1);
}

std::vector<Path> named_roots(const Sources& sources) {
    std::vector<Path> roots;
    if (sources.configured_root) roots.push_back(*sources.configured_root);
    if (sources.product_db) {
        for (const Product& product : parse_product_db(*sources.product_db)) {
            roots.push_back(path_from_text(product.install_path));
        }
    }
    roots.insert(roots.end(), sources.registry_paths.begin(), sources.registry_paths.end());
    for (const std::string& drive : sources.fixed_drives) {
        for (const char* folder : kUsualFolders) roots.push_back(path_from_text(drive) / folder);
    }
    return roots;
}

/// The names in a folder that are valid text, in the order of their bytes.
std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const Path& name : fs::list(folder).value_or(std::vector<Path>{})) {
        if (is_unicode(name)) names.push_back(path_text(name));
    }
    // Folder listings come in no dependable order; sorting makes the executable that
    // `find_game_exe` picks the same on each run.
    std::ranges::sort(names);
    return names;
}

std::optional<Path> find_game_exe(const Path& flavor_folder) {
    for (const std::string& name : names_in(flavor_folder)) {
        if (!os::is_game_process_name(name)) continue;
        Path exe = flavor_folder / path_from_text(name);
        // A folder may bear an executable's name, so the search goes on to the next name unless
        // this is a file.
        if (fs::kind(exe) == fs::Kind::file) return exe;
    }
    return std::nullopt;
}

std::optional<Install> flavor_entry(const Path& root, const std::string& name) {
    const Path folder = root / path_from_text(name);
    if (!is_flavor_name(name) || fs::kind(folder) != fs::Kind::folder) return std::nullopt;
    auto exe = find_game_exe(folder);
    if (!exe) return std::nullopt;
    return Install{.root = root, .flavor = name, .exe = *std::move(exe)};
}

}  // namespace

std::vector<Install> list_installs(const Sources& sources) {
    const auto rank = [](const Install& install) { return flavor_rank(install.flavor); };
    std::vector<Install> installs;
    for (const Path& root : candidate_roots(sources)) {
        for (const Install& found : flavors_in_root(root)) {
            // Inserting behind the installs of equal rank keeps the list sorted and the order of
            // the roots intact: into ranks 0, 2, 2 a new 1 goes at index 1 and a new 2 at the end.
            installs.insert(std::ranges::upper_bound(installs, rank(found), {}, rank), found);
        }
    }
    return installs;
}

std::vector<Path> candidate_roots(const Sources& sources) {
    std::vector<Path> roots;
    std::set<std::string> seen;
    for (const Path& named : named_roots(sources)) {
        Path root = normalize_root(named);
        // The first spelling wins, so a folder that two sources name keeps the earlier place. The
        // folded text is only the key; the root itself keeps its case.
        if (root.empty() || !seen.insert(fold_path_case(path_text(root))).second) continue;
        roots.push_back(std::move(root));
    }
    return roots;
}

Path normalize_root(const Path& root) {
    std::string native = path_text(root);
    // This must come before the trimming, which knows only the platform's separator: on Windows
    // the end of "D:/Games/" would otherwise stay.
    std::ranges::replace(native, '/', kSeparator);
    const Path folder = path_from_text(without_trailing_separators(native));
    const bool is_flavor = is_flavor_name(path_text(folder.filename()));
    // One level at most is taken off. A bare "_classic_" has no parent and stays as it is, since
    // an empty path would be dropped by `candidate_roots`.
    return is_flavor && folder.has_parent_path() ? folder.parent_path() : folder;
}

std::vector<Install> flavors_in_root(const Path& root) {
    std::vector<Install> installs;
    for (const std::string& name : names_in(root)) {
        if (auto install = flavor_entry(root, name)) installs.push_back(*std::move(install));
    }
    return installs;
}

int flavor_rank(std::string_view flavor) {
    const std::string name = text::ascii_lower(flavor);
    if (name == "_classic_beta_") return 0;
    return name.contains("forever") ? 1 : 2;
}

Path addons_dir(const Path& root, std::string_view flavor) {
    return root / path_from_text(flavor) / "Interface" / "AddOns";
}

}  // namespace qvn::wow::install
