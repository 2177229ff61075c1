/*
 * Follows the search for game installs from raw folder names to a sorted list. Roots from the
 * settings, the product database, the registry and the fixed drives are normalised and merged into
 * one list of candidates. The flavor folders below them are then checked for a game executable.
 */
#include "wow/install.h"

#include "support/support.h"
#include "wow/protobuf.h"

namespace qvn::wow::install {
namespace {

using testing::ElementsAre;

/// `path` with the platform's separators.
std::string native(std::string path) {
    std::ranges::replace(path, '/', char{Path::preferred_separator});
    return path;
}

TEST(Discovery, NormalisesARootToTheGamesFolder) {
    // Trailing slashes go, and so does a last folder named like a flavor, as in "_retail_". "__"
    // has nothing between its underscores and stays. A lone "_retail_/" keeps its name, as
    // removing it would leave an empty path, and "C:/" and "/" keep the slash that makes them
    // roots.
    const std::pair<const char*, const char*> cases[] = {
        {"C:/Games/WoW//", "C:/Games/WoW"},
        {"C:/Spiele/Wörld/_classic_beta_/", "C:/Spiele/Wörld"},
        {"//server/share/_retail_", "//server/share"},
        {"/_retail_", "/"},
        {"WoW/__", "WoW/__"},
        {"_retail_/", "_retail_"},
        {"C:/", "C:/"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [given, root] : cases) {
        EXPECT_EQ(path_text(normalize_root(path_from_text(given))), native(root));
    }
}

TEST(Discovery, TakesEachRootOnceInTheOrderOfItsSource) {
    // "/mine" and "/agent" each turn up twice and keep the place of their first source. The empty
    // registry path is dropped. The Games folder comes from the registry, ahead of the folders
    // guessed for the drive "/D/".
    const Sources sources{
        .configured_root = "/mine/_retail_/",
        .product_db = test::product("wow", "/agent") + test::product("wowt", "/mine"),
        .registry_paths = {"", "/agent/", "/D/Games/World of Warcraft"},
        .fixed_drives = {"/D/"}};
    std::vector<std::string> roots;
    for (const Path& root : candidate_roots(sources)) roots.push_back(root.generic_string());

    EXPECT_THAT(roots, ElementsAre("/mine", "/agent", "/D/Games/World of Warcraft",
                                   "/D/Program Files (x86)/World of Warcraft",
                                   "/D/Battle.net/World of Warcraft", "/D/World of Warcraft"));
}

TEST(Discovery, ListsFlavorsWithAGameByRankThenRootThenName) {
    const test::TempFolder disk;
    // `_retail_` holds two game executables but yields one install, with Wow.exe. Names match in
    // any case and keep their spelling on disk, as WOW.EXE does. Among the rest, "_open" lacks its
    // closing underscore, "_file_" is a file, and the last Wow.exe is a folder.
    for (const char* file :
         {"b/_retail_/WowT.exe", "b/_retail_/Wow.exe", "b/_classic_/WowClassic.exe",
          "b/_x_Forever_/WOW.EXE", "a/_anniversary_/Wow.exe", "a/_Classic_Beta_/WowB.exe",
          "a/_forever_/Wow.exe",
          // The rest are not installs.
          "b/__/Wow.exe", "b/_open/Wow.exe", "b/_file_", "b/_tools_/Launcher.exe",
          "b/_nested_/Wow.exe/Wow.exe"}) {
        disk.write(file, "");
    }
    const auto install = [&](const char* root, const char* flavor, const char* exe) {
        return Install{disk / root, flavor, disk / root / flavor / exe};
    };

    // Root "b" is configured and so comes before "a" from the registry, which puts `_x_Forever_`
    // ahead of `_forever_`. Root "c" does not exist and is passed over without an error.
    EXPECT_THAT(
        list_installs({.configured_root = disk / "b", .registry_paths = {disk / "c", disk / "a"}}),
        ElementsAre(install("a", "_Classic_Beta_", "WowB.exe"),
                    install("b", "_x_Forever_", "WOW.EXE"), install("a", "_forever_", "Wow.exe"),
                    install("b", "_classic_", "WowClassic.exe"),
                    install("b", "_retail_", "Wow.exe"), install("a", "_anniversary_", "Wow.exe")));
}

}  // namespace
}  // namespace qvn::wow::install
