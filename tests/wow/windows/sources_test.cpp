/*
 * Runs discovery against the real registry, the real product database path and a usual folder on
 * drive C, then installs the addon into what it finds. The fixture first checks that those places
 * are empty, and cleans them up afterwards. The last test works on given sources alone and does
 * without the fixture.
 */
#include "os/windows/registry.h"
#include "support/support.h"
#include "wow/addon.h"
#include "wow/install.h"
#include "wow/protobuf.h"

namespace qvn::wow::install {
namespace {

using test::must;
using testing::ElementsAre;

// In the order discovery reads them, which the tests rely on by index: the two machine-wide keys,
// then the user's.
const os::RegistryValue kValues[] = {
    {HKEY_LOCAL_MACHINE, LR"(SOFTWARE\WOW6432Node\Blizzard Entertainment\World of Warcraft)",
     L"InstallPath"},
    {HKEY_LOCAL_MACHINE, LR"(SOFTWARE\Blizzard Entertainment\World of Warcraft)", L"InstallPath"},
    {HKEY_CURRENT_USER, LR"(SOFTWARE\Blizzard Entertainment\World of Warcraft)", L"InstallPath"},
};

/// Uses the system's real places, and so refuses to run where the game is installed.
class WindowsDiscovery : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_THAT(gather_sources(std::nullopt).registry_paths, testing::IsEmpty());
        ASSERT_FALSE(fs::is_file(product_db) || fs::is_folder(usual_root));
        // Reached only if both assertions above hold, since a failed ASSERT returns from SetUp at
        // once.
        started_clean_ = true;
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp. Without this check, a
        // machine that has the game would lose its registry values, product database and game
        // folder here.
        if (!started_clean_) return;
        // A test may have written only some of these, so removing a value that is absent has to
        // succeed.
        for (const auto& value : kValues) must(value.remove());
        must(fs::remove_tree(product_db));
        must(fs::remove_tree(usual_root));
    }

    static void put(const Path& file, std::string_view content) {
        must(fs::create_folders(file.parent_path()));
        must(fs::write_file(file, content));
    }

    Path product_db = LR"(C:\ProgramData\Battle.net\Agent\product.db)";
    Path usual_root = LR"(C:\Games\World of Warcraft)";

private:
    bool started_clean_ = false;
};

TEST_F(WindowsDiscovery, FindsAnInstallThroughEachSourceAndInstallsThere) {
    const test::TempFolder disk;
    // Names outside ASCII have to survive both ways in: as UTF-8 in the product database and as
    // wide characters in the registry.
    const Path by_agent = disk / "Игры";
    const Path by_registry = disk / "魔兽世界";
    for (const Path& root : {by_agent, by_registry, usual_root}) {
        put(root / "_retail_" / "Wow.exe", "");
    }
    put(product_db, test::product("wow", path_text(by_agent.generic_wstring())));
    // The value has blanks at both ends, a flavor folder and a trailing backslash, which all have
    // to go before it equals `by_registry`.
    must(kValues[0].write(L" " + (by_registry / L"_retail_\\ ").native()));

    std::vector<std::string> roots;
    for (const Install& found : list_installs(gather_sources(std::nullopt))) {
        roots.push_back(path_text(found.root));
        const Path addons = addons_dir(found.root, found.flavor);
        EXPECT_TRUE(addon::install(addons, addon::bundle()).has_value());
    }

    // No source names `usual_root`; it is found as a guess for the fixed drive C and so comes
    // last.
    EXPECT_THAT(roots,
                ElementsAre(path_text(by_agent), path_text(by_registry), path_text(usual_root)));
    EXPECT_EQ(disk.read("魔兽世界/_retail_/Interface/AddOns/Quillvane/.qvn-app-version"),
              addon::bundle().id + "\n");
}

TEST_F(WindowsDiscovery, ReadsTheRegistryInOrderAndPassesOverUnusableValues) {
    // 1023 characters is the longest value taken. One more, as written below, makes the value
    // unusable: it is passed over, not cut short.
    const std::wstring longest(1023, L'x');
    must(kValues[0].write(L"first"));
    must(kValues[1].write(longest));
    must(kValues[2].write(L"third"));
    EXPECT_THAT(gather_sources(std::nullopt).registry_paths,
                ElementsAre("first", longest, "third"));

    must(kValues[0].write(L" \t"));
    must(kValues[1].write(longest + L'x'));
    // The blank first value and the overlong second one do not keep the third from being read.
    EXPECT_THAT(gather_sources(std::nullopt).registry_paths, ElementsAre("third"));
}

TEST(WindowsRoots, SpellingsOfOneFolderCountOnce) {
    // The first two differ in case, even in Ö and ö, and in their slashes. The first spelling is
    // kept, with backslashes. Taking `_ptr_` off the last one leaves the drive's root, which keeps
    // its backslash.
    const Sources sources{.configured_root = L"D:/Spiele/WÖRLD/_retail_/",
                          .registry_paths = {LR"(d:\spiele\wörld\)", LR"(E:\_ptr_)"}};
    std::vector<std::string> roots;
    for (const Path& root : candidate_roots(sources)) roots.push_back(path_text(root));

    EXPECT_THAT(roots, ElementsAre(R"(D:\Spiele\WÖRLD)", R"(E:\)"));
}

}  // namespace
}  // namespace qvn::wow::install
