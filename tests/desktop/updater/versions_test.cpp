/*
 * Checks how the version in a signature's trusted comment is held against the announced one, first
 * by a table of comments with a version required, then without that requirement.
 */
#include "updater/versions.h"

#include "support/support.h"

namespace quillvane::updater {
namespace {

using qvn::test::error_of;

TEST(SignedVersion, TheFirstVersionFieldMustNameTheAnnouncedVersion) {
    // Tabs alone separate fields, so in the last case the version is part of the `file` field. A
    // leading v is ignored before a version number, but other text must match exactly: `vnightly`
    // is not `nightly`.
    const struct {
        std::string_view comment;
        std::string_view announced;
        bool accepted;
    } cases[] = {
        {"timestamp:1\tversion:0.1.11\thashed", "v0.1.11", true},
        {"version:vv0.1.11", "0.1.11", true},
        {"version:0.1.11\tversion:0.1.12", "0.1.11", true},
        {"version:0.1.11\tversion:0.1.12", "0.1.12", false},
        {"version:0.1.11-rc.1", "0.1.11", false},
        {"version:0.1.11+a", "0.1.11+b", false},
        {"version:nightly", "nightly", true},
        {"version:vnightly", "nightly", false},
        {"version:", "0.1.11", false},
        {"file:a version:0.1.11", "0.1.11", false},
    };
    for (const auto& [comment, announced, accepted] : cases) {
        EXPECT_EQ(check_signed_version(comment, announced, true).has_value(), accepted) << comment;
    }
}

TEST(SignedVersion, AWrongVersionIsRefusedEvenWhenNoneIsRequired) {
    // Dropping the requirement forgives a missing field, not a field that names another version.
    EXPECT_TRUE(check_signed_version("timestamp:1", "0.1.12", false));
    EXPECT_EQ(error_of(check_signed_version("version:0.1.11", "0.1.12", false)),
              "The update was signed for version 0.1.11 but the update endpoint announced version "
              "0.1.12. The endpoint response may have been tampered with to force installing a "
              "different release.");
}

}  // namespace
}  // namespace quillvane::updater
