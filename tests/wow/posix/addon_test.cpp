#include "wow/addon.h"

#include "support/posix/disk_steps.h"
#include "support/support.h"

namespace qvn::wow::addon {
namespace {

constexpr EmbeddedFile kOlder[] = {{"Quillvane.toc", "## Version: 1"}, {"Gone.lua", "old"}};
constexpr EmbeddedFile kNewer[] = {{"Quillvane.toc", "## Version: 2"}, {"Core/New.lua", "new"}};

// Else a power cut soon after an install could leave empty files or an empty marker, and a folder
// without a marker is never repaired.
TEST(AddonInstallOnDisk, EveryFileIsOnTheDiskBeforeTheSwap) {
    const test::TempFolder game;
    const Path addons = game / "AddOns";
    ASSERT_TRUE(install(addons, Bundle(kOlder)).has_value());
    const test::DiskSteps disk(addons);
    const Bundle newer(kNewer);
    ASSERT_TRUE(install(addons, newer).has_value());
    EXPECT_THAT(
        disk.steps(),
        testing::ElementsAre(
            "flush Quillvane.qvn-tmp/Core/New.lua (3 bytes)",
            "flush Quillvane.qvn-tmp/Quillvane.toc (13 bytes)",
            fmt::format("flush Quillvane.qvn-tmp/.qvn-app-version ({} bytes)", newer.id.size() + 1),
            "flush folder Quillvane.qvn-tmp/Core", "flush folder Quillvane.qvn-tmp",
            "rename Quillvane Quillvane.qvn-old", "rename Quillvane.qvn-tmp Quillvane",
            "flush folder ."));
}

}  // namespace
}  // namespace qvn::wow::addon
