// The temporary folder here is shared by every user, and these tests run as root.

#include <unistd.h>

#include "../fixture.h"
#include "base/system_error.h"
#include "support/posix/swap_on_open.h"

namespace quillvane::updater {
namespace {

namespace fs = qvn::fs;
using qvn::Path;
using qvn::test::must;

constexpr uid_t kNobody = 65534;

void must_succeed(int outcome) {
    if (outcome < 0) must(qvn::Result<void>(qvn::last_system_error()));
}

/// An updater of a system whose installers leave their folders, over a temporary folder of its
/// own, beside a folder that is not the updater's to touch.
class OldDownloads : public UpdaterFixture {
protected:
    OldDownloads() {
        platform.leaves_installers = true;
        outside.write("precious", "kept");
    }

    /// Named as an install names its folder.
    Path download_folder() const { return must(fs::create_private_folder("quillvane-update-")); }

    const qvn::test::TempFolder temporary;
    const qvn::test::TempFolder outside;
    const qvn::test::ScopedEnv temporary_variable{"TMPDIR", qvn::path_text(temporary.path())};
};

TEST_F(OldDownloads, TheLinuxBuildLeavesTheSharedTemporaryFolderAlone) {
    platform = Platform::native();
    const Path folder = download_folder();

    updater().remove_old_downloads();

    EXPECT_TRUE(fs::is_folder(folder));
}

TEST_F(OldDownloads, OnlyTheFoldersOfThisUserGoAndALinkInOneGoesAsItself) {
    const Path ours = download_folder();
    must(fs::write_file(ours / "quillvane-setup.exe", "MZ"));
    qvn::test::make_link(outside.path(), ours / "link");
    const Path theirs = download_folder();
    must(fs::write_file(theirs / "quillvane-setup.exe", "MZ"));
    must_succeed(chown(theirs.c_str(), kNobody, kNobody));

    updater().remove_old_downloads();

    EXPECT_EQ(fs::kind(ours), fs::Kind::missing);
    EXPECT_TRUE(fs::is_file(theirs / "quillvane-setup.exe"));
    EXPECT_TRUE(fs::is_file(outside / "precious"));
}

TEST_F(OldDownloads, ALinkPutInPlaceOfAFolderDuringTheRemovalIsNotFollowed) {
    const Path ours = download_folder();
    must(fs::create_folder(ours / "inner"));
    must(fs::write_file(ours / "inner" / "precious", "ours"));
    {
        const qvn::test::SwapOnOpen swap(ours / "inner", temporary / "aside", outside.path());

        updater().remove_old_downloads();

        ASSERT_TRUE(swap.swapped());
    }
    EXPECT_EQ(fs::kind(ours), fs::Kind::missing);
    EXPECT_TRUE(fs::is_file(outside / "precious"));
    // The folder that was opened, wherever it went, is emptied.
    EXPECT_THAT(must(fs::list(temporary / "aside")), testing::IsEmpty());
}

}  // namespace
}  // namespace quillvane::updater
