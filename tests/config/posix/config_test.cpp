/*
 * Records the disk steps of a save and checks their order: the content is flushed under a
 * temporary name, renamed over the real one, and then the folder is flushed.
 */
#include "config/config.h"

#include "support/posix/disk_steps.h"
#include "support/support.h"

namespace qvn {
namespace {

// Else a power cut could leave an empty file, which reads as the defaults.
TEST(Config, IsOnTheDiskBeforeItReplacesTheOldFile) {
    const test::TempFolder folder;
    const test::DiskSteps disk(folder.path());
    test::must(Config{}.save(folder / "quillvane"));
    const std::size_t size = folder.read("quillvane/config.toml").size();
    // The flush must cover the size of the finished file; with a size of 0 that would prove
    // nothing.
    ASSERT_GT(size, 0);
    EXPECT_THAT(disk.steps(), testing::ElementsAre(fmt::format("flush quillvane/config.toml.tmp "
                                                               "({} bytes)",
                                                               size),
                                                   "rename quillvane/config.toml.tmp "
                                                   "quillvane/config.toml",
                                                   "flush folder quillvane"));
}

}  // namespace
}  // namespace qvn
