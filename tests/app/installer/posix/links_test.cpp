/*
 * Checks, where symbolic links are at hand, that a pass reports linked addon folders as such and
 * neither replaces them nor writes through them.
 */
#include "app/installer/fixture.h"

namespace qvn::app::installer {
namespace {

TEST_F(Installer, LeavesADevelopersLinksAloneAndClaimsNothing) {
    const test::TempFolder checkout;
    test::must(fs::create_folders(addons));
    std::filesystem::create_directory_symlink(checkout.path(), addons / "Quillvane");
    std::filesystem::create_directory_symlink(checkout.path(), addons / "Quillvane_App");

    const AddonStatus status = with_game_running();

    EXPECT_EQ(std::tie(status.state, status.app_folder, status.note),
              std::tuple("linked", false, std::nullopt));
    // Both links lead here, so a file written through either would show.
    EXPECT_THAT(test::must(fs::list(checkout.path())), testing::IsEmpty());
}

}  // namespace
}  // namespace qvn::app::installer
