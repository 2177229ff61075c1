/*
 * Checks that market ids are matched to the letter, and that an install key follows from the
 * absolute folder, however its path is written.
 */
#include "config/market.h"

#include "config/install_key.h"
#include "support/support.h"

namespace qvn {
namespace {

TEST(MarketId, OnlyTheExactIdsAreMarkets) {
    EXPECT_EQ(market_id(Faction::alliance, Ruleset::normal), "forever.normal.alliance.us");
    EXPECT_EQ(parse_market_id("forever.rp.horde.us"), market_pairs(Ruleset::rp)[1]);
    for (const char* other :
         {"", "Forever.rp.horde.us", "forever.rp.horde.us ", "forever.x.horde.us"}) {
        EXPECT_EQ(parse_market_id(other), std::nullopt) << other;
    }
}

TEST(InstallKey, DependsOnTheFolderNotOnItsSpelling) {
    const Path here = test::must(fs::absolute("."));
    // `a/..` cancels out once the path has been made absolute.
    EXPECT_EQ(install_key(Path("a/../b")), install_key(here / "b"));
    EXPECT_NE(install_key(Path("a")), install_key(Path("b")));
    // An empty path still has a key; only an absent one has none.
    EXPECT_EQ(install_key(Path()), "e3b0c442");
    EXPECT_EQ(install_key(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace qvn
