/*
 * Tests the file functions in temporary folders of their own. Replacing a file goes through a
 * temporary file and a rename, so the tests make either step fail by putting a folder in its way,
 * then look at the error and at what is left. The others check that errors tell a missing path
 * from an unreadable one, and that whole trees are made and removed.
 */
#include "base/fs.h"

#include "support/support.h"

namespace qvn {
namespace {

using test::must;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

TEST(Files, ReplaceOverwritesTheFileAndAStaleTemporary) {
    const test::TempFolder folder;
    const Path file = folder.write("größe.txt", "old");
    const Path temporary = folder.write("größe.tmp", "left by a crash, and longer");
    // The length is given because of the zero byte. On Windows, a file opened in text mode would
    // alter the line end and could stop reading at \x1a.
    const std::string content = std::string(100'000, 'x') + std::string("\r\n\0\x1a", 4);

    must(fs::replace_file(file, temporary, content));

    EXPECT_EQ(folder.read("größe.txt"), content);
    // The temporary file must be gone as well, having become the target.
    EXPECT_THAT(must(fs::list(folder.path())), testing::ElementsAre(path_from_text("größe.txt")));
}

// The caller names its file, and cannot tell from that whether the temporary one or the rename
// failed.
TEST(Files, AFailedReplaceLeavesThePreviousFileAndNamesATemporaryFileThatFailed) {
    const test::TempFolder folder;
    const Path file = folder.write("file", "old");
    must(fs::create_folder(folder / "file.tmp"));
    const auto unwritten = fs::replace_file(file, folder / "file.tmp", "new");
    EXPECT_THAT(unwritten.error().message, StartsWith(path_text(folder / "file.tmp") + ": "));
    EXPECT_EQ(folder.read("file"), "old");

    // Here the temporary file can be written, but it can't be renamed over a folder.
    must(fs::create_folder(folder / "taken"));
    const auto unrenamed = fs::replace_file(folder / "taken", folder / "taken.tmp", "new");
    EXPECT_THAT(unrenamed.error().message, Not(HasSubstr(path_text(folder / "taken.tmp"))));
    EXPECT_EQ(fs::kind(folder / "taken"), fs::Kind::folder);
}

TEST(Files, TellsMissingFromUnreadable) {
    const test::TempFolder folder;
    EXPECT_TRUE(fs::read_file(folder / "none").error().not_found());
    EXPECT_TRUE(fs::read_file(folder / "no/folder").error().not_found());
    // The path exists but is a folder, so reading it fails in another way than for a missing one.
    EXPECT_FALSE(fs::read_file(folder.path()).error().not_found());
}

TEST(Files, CreatesAndRemovesWholeTrees) {
    const test::TempFolder folder;
    const Path file = folder.write("a/b/c/file", "x");
    must(fs::create_folders(folder / "a/b"));
    // Existing folders are no error, but a file at the path or on the way to it is.
    EXPECT_FALSE(fs::create_folders(file));
    EXPECT_FALSE(fs::create_folders(file / "below"));

    must(fs::remove_tree(folder / "a"));
    EXPECT_EQ(fs::kind(folder / "a"), fs::Kind::missing);
}

}  // namespace
}  // namespace qvn
