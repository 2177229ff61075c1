/*
 * Installs small bundles into a temporary game folder and checks what is left there. An install
 * builds the new addon in Quillvane.qvn-tmp, moves the previous one to Quillvane.qvn-old and then
 * moves the new one into place. The marker file decides whether an existing folder may be
 * replaced, and inspect() reports that along with the version from the toc. The rename step is
 * passed in, so a test can make either move fail.
 */
#include "wow/addon.h"

#include "support/support.h"

namespace qvn::wow::addon {
namespace {

using test::must;
using testing::ElementsAre;
using Kind = AddonState::Kind;

constexpr EmbeddedFile kOlder[] = {{"Quillvane.toc", "## Version: 1"}, {"Gone.lua", "old"}};
constexpr EmbeddedFile kNewer[] = {{"Quillvane.toc", "## Version: 2"}, {"Core/New.lua", "new"}};

constexpr auto kMarker = "AddOns/Quillvane/.qvn-app-version";

/// Renames for real, but for the call with this number.
Rename failing_at(int call) {
    // The lambda owns the counter: with 2, the first call brings it to 1 and renames, the second
    // brings it to 0 and fails. Later calls go below zero and rename again, so moving the old
    // folder back after a failure can still work.
    return [call](const Path& from, const Path& to) mutable {
        return --call == 0 ? fail("locked") : fs::rename(from, to);
    };
}

class AddonInstall : public testing::Test {
protected:
    // Members are initialised in the order declared and the paths build on one another, so `game`
    // has to stay first.
    test::TempFolder game;
    Path addons = game / "AddOns";
    Path target = addons / "Quillvane";
    Bundle older{kOlder};
    Bundle newer{kNewer};
};

TEST_F(AddonInstall, CreatesTheFolderAndLaterReplacesItWhole) {
    EXPECT_EQ(inspect(addons).text(), "missing");
    ASSERT_TRUE(install(addons, older).has_value());
    EXPECT_EQ(inspect(addons), (AddonState{Kind::ours, older.id, "1"}));

    game.write("AddOns/Quillvane.qvn-tmp/Stale.lua", "of an interrupted install");
    game.write("AddOns/Quillvane.qvn-old/Core/Stale.lua", "of an interrupted install");
    ASSERT_TRUE(install(addons, newer).has_value());

    EXPECT_THAT(must(fs::list(addons)), ElementsAre("Quillvane"));
    // Gone.lua is only in the older bundle, so writing the new files over the old folder would
    // fail here, as would reusing a leftover Stale.lua.
    EXPECT_THAT(must(fs::list(target)), ElementsAre(".qvn-app-version", "Core", "Quillvane.toc"));
    EXPECT_EQ(game.read("AddOns/Quillvane/Core/New.lua"), "new");
    EXPECT_EQ(game.read(kMarker), newer.id + "\n");
}

TEST_F(AddonInstall, LeavesAFolderWithoutAUsableMarkerAlone) {
    const auto expect_refusal = [&] {
        EXPECT_EQ(inspect(addons), (AddonState{Kind::other, "", "9"}));
        EXPECT_EQ(install(addons, newer),
                  std::unexpected(InstallError{InstallError::Kind::other, path_text(target)}));
        EXPECT_THAT(must(fs::list(addons)), ElementsAre("Quillvane"));
    };
    game.write("AddOns/Quillvane/Quillvane.toc", "## Version: 9");
    expect_refusal();
    // An empty marker, one of blanks only and one that is not UTF-8 give no id, so they count the
    // same as no marker.
    for (const char* marker : {"", " \r\n", "\xFF"}) {
        game.write(kMarker, marker);
        expect_refusal();
    }
    // Blanks around the id are trimmed, and an id that matches neither bundle still makes the
    // folder ours.
    game.write(kMarker, " abc\r\n");
    EXPECT_EQ(inspect(addons), (AddonState{Kind::ours, "abc", "9"}));
}

TEST_F(AddonInstall, AFailureAtAnyStepLeavesThePreviousAddon) {
    const Path staging = addons / "Quillvane.qvn-tmp";
    struct Case {
        std::vector<EmbeddedFile> files;
        Rename rename;
        std::string error;
    };
    // The first four fail while staging: two names are refused, "A" is a file where a folder is
    // needed, and a folder sits where the marker goes. The last two fail in the swap; at the
    // second rename the old addon has already been moved aside and has to come back.
    const Case cases[] = {
        {{{"A", ""}, {"B/../../C", ""}}, fs::rename, "bad addon path B/../../C"},
        {{{"/A", ""}}, fs::rename, "bad addon path /A"},
        {{{"A", ""}, {"A/B", ""}}, fs::rename, fmt::format("creating {}: ", staging / "A")},
        {{{".qvn-app-version/A", ""}},
         fs::rename,
         fmt::format("writing {}: ", staging / ".qvn-app-version")},
        {newer.files, failing_at(1), fmt::format("moving aside {}: locked", target)},
        {newer.files, failing_at(2), fmt::format("moving into place {}: locked", target)},
    };
    // Installed once for the whole loop, so a case that harmed the old addon would also upset the
    // cases after it.
    ASSERT_TRUE(install(addons, older).has_value());

    for (const auto& [files, rename, error] : cases) {
        const auto installed = install(addons, Bundle(files), rename);

        ASSERT_FALSE(installed.has_value()) << error;
        EXPECT_EQ(installed.error().kind, InstallError::Kind::io);
        EXPECT_THAT(installed.error().detail, testing::StartsWith(error));
        EXPECT_THAT(must(fs::list(addons)), ElementsAre("Quillvane"));
        EXPECT_EQ(inspect(addons), (AddonState{Kind::ours, older.id, "1"}));
        EXPECT_EQ(game.read("AddOns/Quillvane/Gone.lua"), "old");
    }
}

}  // namespace
}  // namespace qvn::wow::addon
