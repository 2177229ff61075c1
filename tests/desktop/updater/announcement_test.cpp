/*
 * Checks how the text of an update manifest becomes an offer, no offer or an error, for a program
 * that runs version 0.1.10.
 */
#include "updater/announcement.h"

#include "fixture.h"

namespace quillvane::updater {
namespace {

using qvn::test::error_of;
using qvn::test::must;
using testing::StartsWith;

const manifest::SemVer kRunning{0, 1, 10};

TEST(Announcement, OffersOnlyALaterVersion) {
    const auto offered = [](std::string_view version) {
        const auto update = must(find_update(announce(version), kRunning, "windows-x86_64"));
        return update ? update->version : "none";
    };
    EXPECT_EQ(offered("0.1.11"), "0.1.11");
    EXPECT_EQ(offered("v0.2.0-rc.1"), "0.2.0-rc.1");
    // None of these is later: 9 is below 10 as a number, a pre-release comes before its release,
    // and build metadata after a plus sign doesn't count in the order.
    for (const auto* version : {"0.1.10", "0.1.9", "0.1.10-rc.1", "0.1.10+rebuilt"}) {
        EXPECT_EQ(offered(version), "none") << version;
    }
}

TEST(Announcement, AMissingPackageMattersOnlyForALaterVersion) {
    // announce lists a package for windows-x86_64 only. The version is compared first, so the gap
    // is an error just when there is something to install.
    EXPECT_FALSE(must(find_update(announce("0.1.10"), kRunning, "linux-x86_64")));
    EXPECT_EQ(error_of(find_update(announce("0.2.0"), kRunning, "linux-x86_64")),
              "version 0.2.0 has no package for linux-x86_64");
}

TEST(Announcement, AMalformedOneIsRefusedWithTheReason) {
    // The cases get further one by one: no JSON, no platforms, an incomplete package, a bad
    // version, and a relative URL.
    const std::pair<std::string, std::string> cases[] = {
        {"<html>", "expected value at line 1"},
        {R"({"version":"0.2.0"})", "missing field `platforms`"},
        {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://a/"}}})",
         "missing field `signature`"},
        {announce("0.2"), R"("0.2" is not a version)"},
        {announce("0.2.0", "setup.exe"), "the package's URL: relative URL"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_THAT(error_of(find_update(text, kRunning, "windows-x86_64")),
                    StartsWith("the update manifest is malformed: " + reason));
    }
}

}  // namespace
}  // namespace quillvane::updater
