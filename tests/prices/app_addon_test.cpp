/*
 * Takes the app's add-on folder through creation, a new version, new prices and the removal of
 * leftovers, inside a temporary game folder. ensure_app_addon writes the table of contents and a
 * placeholder for the prices, write_app_prices writes the prices alone, and both answer whether
 * they changed something. The two share Prices.lua, where real prices must outlast the
 * placeholder.
 */
#include "prices/app_addon.h"

#include <thread>

#include "support/support.h"

namespace qvn::prices::lua {
namespace {

using test::must;
using testing::ElementsAre;

constexpr auto kToc = "Interface/AddOns/Quillvane_App/Quillvane_App.toc";
constexpr auto kPrices = "Interface/AddOns/Quillvane_App/Prices.lua";
constexpr auto kPlaceholder =
    R"(Quillvane_AppPrices = {v = 1, at = 0, src = "app", server = "", env = "unknown", )"
    "markets = {}, strip = {kinds = {6, 7}}}\n";

class AppAddon : public testing::Test {
protected:
    std::vector<Path> listing() const { return must(fs::list(addons / "Quillvane_App")); }

    test::TempFolder game;
    Path addons = game / "Interface/AddOns";
};

TEST_F(AppAddon, IsCreatedOnceAndFollowsTheVersion) {
    EXPECT_FALSE(app_addon_present(addons));
    EXPECT_TRUE(must(ensure_app_addon(addons, "1.2.3")));

    EXPECT_TRUE(app_addon_present(addons));
    EXPECT_EQ(game.read(kToc),
              "## Interface: 16001\n## Title: Quillvane App\n"
              "## Notes: Prices from the Quillvane desktop app. Leave it enabled.\n"
              "## Dependencies: Quillvane\n## Version: 1.2.3\n\nPrices.lua\n");
    EXPECT_EQ(game.read(kPrices), kPlaceholder);

    EXPECT_FALSE(must(ensure_app_addon(addons, "1.2.3")));
    EXPECT_TRUE(must(ensure_app_addon(addons, "1.2.4")));
    EXPECT_THAT(game.read(kToc), testing::HasSubstr("## Version: 1.2.4\n"));
}

TEST_F(AppAddon, ReplacesNoPricesButTheOlderPlaceholder) {
    must(ensure_app_addon(addons, "1"));
    // The older placeholder is matched to the byte: without its newline, or as an empty table or
    // file, the content counts as prices and stays.
    for (const auto* kept : {"Quillvane_AppPrices = {}\n", "Quillvane_AppPrices = nil", ""}) {
        game.write(kPrices, kept);
        EXPECT_FALSE(must(ensure_app_addon(addons, "1")));
        EXPECT_EQ(game.read(kPrices), kept);
    }
    game.write(kPrices, "Quillvane_AppPrices = nil\n");
    EXPECT_TRUE(must(ensure_app_addon(addons, "1")));
    EXPECT_EQ(game.read(kPrices), kPlaceholder);
}

TEST_F(AppAddon, WritesPricesOnlyWhenTheyDiffer) {
    EXPECT_TRUE(must(write_app_prices(addons, "first")));
    EXPECT_FALSE(must(write_app_prices(addons, "first")));
    EXPECT_TRUE(must(write_app_prices(addons, "other")));

    EXPECT_EQ(game.read(kPrices), "other");
    EXPECT_THAT(listing(), ElementsAre("Prices.lua"));
    // Without its table of contents the folder does not count as the add-on.
    EXPECT_FALSE(app_addon_present(addons));
}

TEST_F(AppAddon, ARefusedRenameLeavesNoTemporaryFile) {
    // A folder in the place of Prices.lua makes the rename onto it fail. The table of contents is
    // already written by then, so it stays in the listing.
    must(fs::create_folders(game / kPrices));

    EXPECT_FALSE(ensure_app_addon(addons, "1").has_value());

    EXPECT_THAT(listing(), ElementsAre("Prices.lua", "Quillvane_App.toc"));
    EXPECT_FALSE(app_addon_present(addons));
}

TEST_F(AppAddon, RemovesOnlyTheTemporaryFilesOfBrokenOffWrites) {
    const Path folder = addons / "Quillvane_App";
    const auto put = [&](std::string_view name) {
        game.write(fmt::format("Interface/AddOns/Quillvane_App/{}", name), "x");
    };
    game.write(kPrices, "real");
    put("Prices.4242-0.tmp");
    put("Quillvane_App.17-203.tmp");
    // These names stray from the pattern of stem, dot, digits, hyphen, digits and .tmp, as by a
    // foreign or lower-case stem, a missing number, a letter among the digits or something after
    // the end.
    const std::vector<std::string> kept = {
        "Other.42-0.tmp",   "Prices.-0.tmp",           "Prices.42-.tmp",  "Prices.42-0.tmp.bak",
        "Prices.42-0.tmpx", "Prices.4x-0.tmp",         "Prices.42_0.tmp", "Prices.tmp",
        "prices.42-0.tmp",  "Quillvane_App.42-0-1.tmp"};
    for (const auto& name : kept) put(name);
    // A folder and a link stay even under a fitting name, and what the link leads to is left
    // alone.
    must(fs::create_folder(folder / "Prices.5-5.tmp"));
    game.write("elsewhere/Prices.lua", "elsewhere");
    test::make_link(game / "elsewhere", folder / "Prices.6-6.tmp");

    must(ensure_app_addon(addons, "1"));
    // What comes after the first call of the run is no leftover of an earlier one.
    put("Prices.7-7.tmp");
    must(ensure_app_addon(addons, "1"));

    std::vector<std::string> names;
    for (const Path& name : listing()) names.push_back(path_text(name));
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"Prices.5-5.tmp", "Prices.6-6.tmp", "Prices.7-7.tmp",
                                     "Prices.lua", "Quillvane_App.toc"});
    EXPECT_THAT(names, testing::UnorderedElementsAreArray(expected));
    EXPECT_EQ(game.read("elsewhere/Prices.lua"), "elsewhere");
    EXPECT_EQ(game.read(kPrices), "real");
}

TEST_F(AppAddon, ThePlaceholderNeverLandsOnRealPrices) {
    for (int round = 0; round < 30; ++round) {
        must(fs::remove_tree(addons));
        // The table of contents is written before the placeholder, so once it is seen, the real
        // prices race the placeholder. Whichever lands first, the real ones must remain.
        // HasFailure ends the wait if the installer fails before that file appears.
        std::jthread installer([&] { EXPECT_TRUE(ensure_app_addon(addons, "1").has_value()); });
        while (!fs::is_file(game / kToc) && !HasFailure()) std::this_thread::yield();
        must(write_app_prices(addons, "real"));
        // If the file were read before the join, a placeholder landing late would go unseen.
        installer.join();
        ASSERT_EQ(game.read(kPrices), "real");
    }
}

}  // namespace
}  // namespace qvn::prices::lua
