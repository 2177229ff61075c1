#include "support/support.h"
#include "wow/addon.h"
#include "wow/install.h"

namespace qvn::wow {
namespace {

using std::filesystem::create_directory_symlink;
using test::must;
using testing::ElementsAre;

TEST(Links, ALinkedAddonIsRefusedEvenWithOurMarker) {
    const test::TempFolder addons;
    const test::TempFolder checkout;
    checkout.write(".qvn-app-version", "abc\n");
    const Path link = addons / "Quillvane";
    create_directory_symlink(checkout.path(), link);

    EXPECT_EQ(addon::inspect(addons.path()).text(), "linked");
    EXPECT_EQ(addon::install(addons.path(), addon::bundle()),
              std::unexpected(addon::InstallError{addon::InstallError::Kind::linked, link}));
    EXPECT_THAT(must(fs::list(checkout.path())), ElementsAre(".qvn-app-version"));
}

TEST(Links, LeftoversAreRemovedWithoutFollowingThem) {
    const test::TempFolder addons;
    const test::TempFolder outside;
    outside.write("precious", "kept");
    create_directory_symlink(outside.path(), addons / "Quillvane.qvn-tmp");
    addons.write("Quillvane.qvn-old/Main.lua", "");
    create_directory_symlink(outside.path(), addons / "Quillvane.qvn-old/Core");

    EXPECT_TRUE(addon::install(addons.path(), addon::bundle()).has_value());

    EXPECT_THAT(must(fs::list(addons.path())), ElementsAre("Quillvane"));
    EXPECT_THAT(must(fs::list(outside.path())), ElementsAre("precious"));
}

TEST(Links, NeitherALinkedFlavorNorALinkedGameIsAnInstall) {
    const test::TempFolder root;
    const Path exe = root.write("_retail_/Wow.exe", "");
    create_directory_symlink(root / "_retail_", root / "_linked_");
    must(fs::create_folder(root / "_ptr_"));
    std::filesystem::create_symlink(exe, root / "_ptr_/Wow.exe");

    EXPECT_THAT(install::list_installs(install::gather_sources(root.path())),
                ElementsAre(install::Install{root.path(), "_retail_", exe}));
}

}  // namespace
}  // namespace qvn::wow
