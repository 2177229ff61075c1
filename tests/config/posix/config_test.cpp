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
    EXPECT_THAT(disk.steps(), testing::ElementsAre("flush quillvane/config.toml.tmp",
                                                   "rename quillvane/config.toml.tmp "
                                                   "quillvane/config.toml",
                                                   "flush folder quillvane"));
}

}  // namespace
}  // namespace qvn
