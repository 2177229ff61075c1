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
    test::make_link(outside.path(), addons / "Quillvane.qvn-tmp");
    addons.write("Quillvane.qvn-old/Main.lua", "");
    test::make_link(outside.path(), addons / "Quillvane.qvn-old/Core");

    EXPECT_TRUE(addon::install(addons.path(), addon::bundle()).has_value());

    EXPECT_THAT(must(fs::list(addons.path())), ElementsAre("Quillvane"));
    EXPECT_THAT(must(fs::list(outside.path())), ElementsAre("precious"));
}

TEST(Links, NeitherALinkedFlavorNorALinkedGameIsAnInstall) {
    const test::TempFolder root;
    const Path exe = root.write("_retail_/Wow.exe", "");
    test::make_link(root / "_retail_", root / "_linked_");
    must(fs::create_folder(root / "_ptr_"));
    test::make_link(exe, root / "_ptr_/Wow.exe");

    EXPECT_THAT(install::list_installs(install::gather_sources(root.path())),
                ElementsAre(install::Install{root.path(), "_retail_", exe}));
}

}  // namespace
}  // namespace qvn::wow
