/*
 * Checks how a market catches up with its target: `plan_sync` picks a way from the files that a
 * `MarketLive` knows, and `announce` and `caught_up` keep that set of files small. It then checks
 * which addresses may be fetched for it, given a CDN base and the service.
 */
#include "app/feed/source.h"
#include "app/feed/sync.h"
#include "support/support.h"

namespace qvn::app::feed {
namespace {

using enum SyncPlan::Kind;

/// Knows the files of the changes `first` to `target`; each is named by its number.
MarketLive knowing(std::optional<std::uint64_t> applied, std::uint64_t first, std::uint64_t target,
                   std::optional<std::uint64_t> checkpoint = std::nullopt) {
    MarketLive live{.applied = applied, .target = target};
    // Counting down lets `target` be UINT64_MAX, where counting up would wrap and never end. For
    // the same reason `first` must be at least 1.
    for (std::uint64_t seq = target; seq >= first; --seq) live.changes[seq] = std::to_string(seq);
    if (checkpoint) live.checkpoint = {*checkpoint, "checkpoint"};
    return live;
}

TEST(SyncPlan, TakesTheCheapestWayToTheTarget) {
    // At most 50 changes are taken, with no gap: 100 to 151 needs 51, so it fetches files unless a
    // checkpoint at 150 shortens the way. A checkpoint at 100 gains nothing, one beyond the target
    // is useless, and one at 200 with files from 202 lacks 201. The UINT64_MAX rows catch sums
    // that wrap.
    const std::pair<MarketLive, SyncPlan> cases[] = {
        {knowing(100, 90, 100), {UpToDate}},
        {knowing(100, 90, 102, 101), {Changes, {"101", "102"}}},
        {knowing(100, 102, 103), {FetchFiles}},
        {knowing(100, 101, 151), {FetchFiles}},
        {knowing(100, 101, 151, 150), {FromCheckpoint, {"checkpoint", "151"}}},
        {knowing(100, 101, 151, 100), {FetchFiles}},
        {knowing(std::nullopt, 1, 200, 200), {FromCheckpoint, {"checkpoint"}}},
        {knowing(std::nullopt, 1, 251, 200), {FetchFiles}},
        {knowing(std::nullopt, 202, 203, 200), {FetchFiles}},
        {knowing(std::nullopt, 1, 2, 3), {FetchFiles}},
        {knowing(std::nullopt, UINT64_MAX, UINT64_MAX, 0), {FetchFiles}},
        {knowing(UINT64_MAX - 1, UINT64_MAX, UINT64_MAX), {Changes, {"18446744073709551615"}}},
    };
    for (const auto& [live, plan] : cases) {
        SCOPED_TRACE(fmt::format("from {} to {}", live.applied.value_or(0), live.target));
        EXPECT_EQ(plan_sync(live, false), plan);
        // The flag changes only the last resort; plans that need no full fetch stay the same.
        EXPECT_EQ(plan_sync(live, true), plan.kind == FetchFiles ? SyncPlan{UseApi} : plan);
    }
    EXPECT_EQ(plan_sync(knowing(100, 101, 150), false).urls.size(), 50u);
    // One checkpoint and the 50 changes from 201 to 250.
    EXPECT_EQ(plan_sync(knowing(std::nullopt, 1, 250, 200), false).urls.size(), 51u);
}

TEST(SyncPlan, KeepsOnlyTheFilesThatACatchUpCanUse) {
    std::vector<api::ChangeRef> files;
    for (std::uint64_t seq = 1; seq <= 1000; ++seq) files.push_back({seq, std::to_string(seq)});
    MarketLive live;
    // File 1000 lies beyond the target and is dropped; of the rest, the last 50 stay, 950 to 999.
    live.announce(999, files);
    ASSERT_THAT(live.changes, testing::SizeIs(50));
    EXPECT_EQ(live.changes.begin()->first, 950u);

    live.caught_up(990);
    EXPECT_EQ(live.applied, 990u);
    EXPECT_EQ(live.changes.begin()->first, 991u);
    EXPECT_THAT(live.changes, testing::SizeIs(9));
}

TEST(Cdn, NoAddressLeadsOutOfItsBase) {
    const api::ServiceBase service{"https://api.example", "api.example"};
    // The base is trimmed, its host put in lower case, the default port removed and a closing
    // slash added. That slash is what keeps `prices2` from passing as `prices`.
    const auto cdn = source::cdn_base(" https://CDN.example:443/prices ");
    ASSERT_EQ(cdn, "https://cdn.example/prices/");

    for (const char* inside : {"https://cdn.example/prices/a/../1.json", "https://api.example/1"}) {
        EXPECT_EQ(source::resolve_cdn_url(inside, cdn, service), inside);
    }
    // URL parsers read `%2e%2E` as `..` and a backslash as a slash, so comparing the raw text with
    // the base would let these through.
    for (const char* outside :
         {"https://cdn.example/prices/../other/1", "https://cdn.example/prices/%2e%2E/other/1",
          R"(https://cdn.example/prices/..\other)", "https://cdn.example/prices2/1", "/prices/1",
          "http://api.example/1", "https://me@api.example/1", "https://api.example:8443/1"}) {
        EXPECT_EQ(test::error_of(source::resolve_cdn_url(outside, cdn, service)),
                  "a URL outside the CDN")
            << outside;
    }
    for (const char* unusable : {"http://cdn.example/", "https://cdn.example/?", "https://c/#x"}) {
        EXPECT_EQ(source::cdn_base(unusable), std::nullopt) << unusable;
    }
}

}  // namespace
}  // namespace qvn::app::feed
