#include "support/support.h"
#include "wow/addon.h"

namespace qvn::wow {
namespace {

using test::must;
using testing::ElementsAre;

// Windows is where links matter, but Wine cannot remove a link, nor see one to a file: the rest
// is tested on Linux.
TEST(Links, ALinkedAddonIsRefusedEvenWithOurMarker) {
    const test::TempFolder addons;
    const test::TempFolder checkout;
    checkout.write(".qvn-app-version", "abc\n");
    const Path link = addons / "Quillvane";
    test::make_link(checkout.path(), link);

    EXPECT_EQ(addon::inspect(addons.path()).text(), "linked");
    EXPECT_EQ(
        addon::install(addons.path(), addon::bundle()),
        std::unexpected(addon::InstallError{addon::InstallError::Kind::linked, path_text(link)}));
    EXPECT_THAT(must(fs::list(checkout.path())), ElementsAre(".qvn-app-version"));
}

}  // namespace
}  // namespace qvn::wow
