// The temporary folder here is shared by every user, and these tests run as root.

#include <array>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include "../fixture.h"
#include "base/system_error.h"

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

/// Puts a link to `target` in the place of `folder` while something opens that folder, after the
/// opener has looked it up: as someone else could, who wins a race.
class SwapOnOpen {
public:
    SwapOnOpen(Path folder, Path aside, Path target)
        : folder_(std::move(folder)), aside_(std::move(aside)), target_(std::move(target)) {
        must_succeed(group_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC));
        must_succeed(fanotify_mark(group_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                                   folder_.c_str()));
        must_succeed(stop_ = eventfd(0, EFD_CLOEXEC));
        listener_ = std::thread([this] { answer_opens(); });
    }

    ~SwapOnOpen() {
        const std::uint64_t one = 1;
        std::ignore = write(stop_, &one, sizeof(one));
        listener_.join();
        close(stop_);
        close(group_);
    }

    bool swapped() const { return swapped_; }

private:
    /// Each open waits for its answer, which comes after the swap.
    void answer_opens() {
        for (;;) {
            std::array<pollfd, 2> waits{pollfd{.fd = group_, .events = POLLIN},
                                        pollfd{.fd = stop_, .events = POLLIN}};
            if (poll(waits.data(), waits.size(), -1) < 0 || waits[1].revents != 0) return;
            fanotify_event_metadata event{};
            if (read(group_, &event, sizeof(event)) != sizeof(event)) return;
            if (!swapped_) {
                swapped_ = rename(folder_.c_str(), aside_.c_str()) == 0 &&
                           symlink(target_.c_str(), folder_.c_str()) == 0;
            }
            const fanotify_response allow{.fd = event.fd, .response = FAN_ALLOW};
            std::ignore = write(group_, &allow, sizeof(allow));
            close(event.fd);
        }
    }

    const Path folder_;
    const Path aside_;
    const Path target_;
    int group_ = -1;
    int stop_ = -1;
    std::atomic<bool> swapped_ = false;
    std::thread listener_;
};

TEST_F(OldDownloads, ALinkPutInPlaceOfAFolderDuringTheRemovalIsNotFollowed) {
    const Path ours = download_folder();
    must(fs::create_folder(ours / "inner"));
    must(fs::write_file(ours / "inner" / "precious", "ours"));
    {
        const SwapOnOpen swap(ours / "inner", temporary / "aside", outside.path());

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
