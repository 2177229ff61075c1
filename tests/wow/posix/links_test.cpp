/*
 * Puts links where an install or a search for games would meet them, and checks that they are not
 * followed. Files outside the addon folder have to survive the removal of leftovers, even when a
 * folder is exchanged for a link during that removal. Discovery has to pass over linked flavors
 * and linked executables.
 */
#include <optional>

#include "support/posix/swap_on_open.h"
#include "support/support.h"
#include "wow/addon.h"
#include "wow/install.h"

namespace qvn::wow {
namespace {

using test::must;
using testing::ElementsAre;

TEST(Links, LeftoversAreRemovedWithoutFollowingThem) {
    const test::TempFolder addons;
    const test::TempFolder outside;
    outside.write("precious", "kept");
    // One leftover is itself a link and the other has a link inside, so both the top of a removal
    // and its descent are tried. Following either would delete "precious".
    test::make_link(outside.path(), addons / "Quillvane.qvn-tmp");
    addons.write("Quillvane.qvn-old/Main.lua", "");
    test::make_link(outside.path(), addons / "Quillvane.qvn-old/Core");

    EXPECT_TRUE(addon::install(addons.path(), addon::bundle()).has_value());

    EXPECT_THAT(must(fs::list(addons.path())), ElementsAre("Quillvane"));
    EXPECT_THAT(must(fs::list(outside.path())), ElementsAre("precious"));
}

// The AddOns folder is others' to write as well, so the old folder may change while it is removed.
TEST(Links, ALinkPutInTheOldAddonWhileItIsRemovedIsNotFollowed) {
    constexpr EmbeddedFile kOlder[] = {{"Quillvane.toc", "## Version: 1"}, {"Core/Old.lua", "old"}};
    const test::TempFolder game;
    const test::TempFolder outside;
    // Has the same name as the file in the old addon's Core, so a removal that went by path
    // through the link would delete this one.
    outside.write("Old.lua", "kept");
    const Path addons = game / "AddOns";
    const Path aside = addons / "Quillvane.qvn-old";
    ASSERT_TRUE(addon::install(addons, addon::Bundle(kOlder)).has_value());

    // Filled inside the rename below, because the folder to watch does not exist under that name
    // until the old addon is moved aside.
    std::optional<test::SwapOnOpen> swap;
    const auto rename = [&](const Path& from, const Path& to) -> Result<void> {
        TRY(fs::rename(from, to));
        // Between the old folder's move aside and its removal.
        if (to == aside) swap.emplace(aside / "Core", game / "moved", outside.path());
        return {};
    };
    EXPECT_TRUE(addon::install(addons, addon::bundle(), rename).has_value());
    // Without this the test could pass with no exchange having taken place.
    ASSERT_TRUE(swap && swap->swapped());
    swap.reset();

    EXPECT_TRUE(fs::is_file(outside / "Old.lua"));
    EXPECT_THAT(must(fs::list(addons)), ElementsAre("Quillvane"));
    // The folder that was opened, wherever it went, is emptied.
    EXPECT_THAT(must(fs::list(game / "moved")), testing::IsEmpty());
}

TEST(Links, NeitherALinkedFlavorNorALinkedGameIsAnInstall) {
    const test::TempFolder root;
    const Path exe = root.write("_retail_/Wow.exe", "");
    // The link has a valid flavor name and leads to a real game, so being a link is the one reason
    // to leave it out. `_ptr_` is the reverse: a real folder whose executable is a link.
    test::make_link(root / "_retail_", root / "_linked_");
    must(fs::create_folder(root / "_ptr_"));
    test::make_link(exe, root / "_ptr_/Wow.exe");

    EXPECT_THAT(install::list_installs(install::gather_sources(root.path())),
                ElementsAre(install::Install{root.path(), "_retail_", exe}));
}

}  // namespace
}  // namespace qvn::wow
