#include "manifest/semver.h"

#include "support/support.h"

namespace quillvane::manifest {
namespace {

TEST(SemVer, OrdersReleasesByValueAndPreReleasesBeforeThem) {
    // Among them the example of semver.org.
    const std::vector<std::string_view> ascending = {"0.1.9",
                                                     "0.1.10",
                                                     "0.2.0",
                                                     "1.0.0-9",
                                                     "1.0.0-99999999999999999999999",
                                                     "1.0.0--",
                                                     "1.0.0-alpha",
                                                     "1.0.0-alpha.1",
                                                     "1.0.0-alpha.beta",
                                                     "1.0.0-beta",
                                                     "1.0.0-beta.2",
                                                     "1.0.0-beta.11",
                                                     "1.0.0-rc.1+001.x-y",
                                                     "1.0.0",
                                                     "10.0.0"};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        const auto a = SemVer::parse(ascending[i]).value();
        EXPECT_EQ(a.text(), ascending[i]);
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            EXPECT_EQ(precedence(a, SemVer::parse(ascending[j]).value()), i <=> j)
                << ascending[i] << " against " << ascending[j];
        }
    }
}

TEST(SemVer, BuildMetadataTellsVersionsApartButDoesNotOrderThem) {
    const auto a = SemVer::parse("1.2.3+1").value();
    const auto b = SemVer::parse("1.2.3+2").value();
    EXPECT_NE(a, b);
    EXPECT_EQ(precedence(a, b), std::weak_ordering::equivalent);
}

TEST(SemVer, RefusesWhatIsNotOne) {
    for (const auto* text : {"", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.+2.3", "1..3", "1.2.x",
                             " 1.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3+a+b",
                             "1.2.3-a/b", "18446744073709551616.0.0"}) {
        EXPECT_FALSE(SemVer::parse(text)) << text;
    }
}

}  // namespace
}  // namespace quillvane::manifest
