/*
 * Checks that removing a tree deletes a link in it but not what the link points to. is_folder()
 * follows the link while kind() doesn't, so a removal that relied on is_folder() would empty the
 * outside folder.
 */
#include "support/support.h"

namespace qvn {
namespace {

TEST(Files, RemovingATreeNeverFollowsALink) {
    const test::TempFolder folder;
    folder.write("outside/precious", "kept");
    folder.write("tree/file", "x");
    test::make_link(folder / "outside", folder / "tree/link");
    EXPECT_EQ(fs::kind(folder / "tree/link"), fs::Kind::link);
    EXPECT_TRUE(fs::is_folder(folder / "tree/link"));

    test::must(fs::remove_tree(folder / "tree"));

    EXPECT_EQ(fs::kind(folder / "tree"), fs::Kind::missing);
    EXPECT_EQ(folder.read("outside/precious"), "kept");
}

}  // namespace
}  // namespace qvn
