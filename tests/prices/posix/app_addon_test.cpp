/*
 * Tests the add-on's file writes under POSIX conditions: a file size limit that makes them fail,
 * and symbolic links in the place of the folder or of a leftover.
 */
#include "prices/app_addon.h"

#include <csignal>

#include <sys/resource.h>

#include "base/scope_exit.h"
#include "support/support.h"

namespace qvn::prices::lua {
namespace {

using test::must;

/// Runs `work` while no file can grow beyond a few bytes, as on a full disk.
auto on_a_full_disk(auto work) {
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Passing the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with EFBIG instead.
    const auto usual_handler = std::signal(SIGXFSZ, SIG_IGN);
    const ScopeExit restore([&] {
        setrlimit(RLIMIT_FSIZE, &usual);
        std::signal(SIGXFSZ, usual_handler);
    });
    // The hard limit stays as it is, since an unprivileged process could not raise it again
    // afterwards. "newer" has 5 bytes, one over the soft limit of 4.
    const rlimit tight{.rlim_cur = 4, .rlim_max = usual.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tight);
    return work();
}

TEST(AppAddonOnDisk, AFullDiskLeavesThePreviousPricesAndNothingElse) {
    const test::TempFolder addons;
    must(write_app_prices(addons.path(), "previous"));

    const auto written = on_a_full_disk([&] { return write_app_prices(addons.path(), "newer"); });

    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code, std::errc::file_too_large);
    EXPECT_EQ(addons.read("Quillvane_App/Prices.lua"), "previous");
    EXPECT_THAT(must(fs::list(addons / "Quillvane_App")), testing::ElementsAre("Prices.lua"));
}

TEST(AppAddonOnDisk, ALinkedFolderIsNotRepaired) {
    const test::TempFolder addons;
    const test::TempFolder checkout;
    std::filesystem::create_directory_symlink(checkout.path(), addons / "Quillvane_App");
    checkout.write("Prices.4242-0.tmp", "a developer's");

    // Nothing is done through the link: no file is written and the leftover is not removed.
    EXPECT_FALSE(must(ensure_app_addon(addons.path(), "1")));

    EXPECT_THAT(must(fs::list(checkout.path())), testing::ElementsAre("Prices.4242-0.tmp"));
}

TEST(AppAddonOnDisk, ALinkNamedAsALeftoverStays) {
    const test::TempFolder addons;
    // The target bears a leftover's name too, but lies beside the add-on's folder and not in it.
    const Path outside = addons.write("Prices.4242-0.tmp", "elsewhere");
    must(fs::create_folders(addons / "Quillvane_App"));
    std::filesystem::create_symlink(outside, addons / "Quillvane_App/Prices.4242-0.tmp");

    must(ensure_app_addon(addons.path(), "1"));

    EXPECT_EQ(fs::kind(addons / "Quillvane_App/Prices.4242-0.tmp"), fs::Kind::link);
    EXPECT_EQ(addons.read("Prices.4242-0.tmp"), "elsewhere");
}

}  // namespace
}  // namespace qvn::prices::lua
