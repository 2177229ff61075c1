/*
 * Checks that the token store keeps tokens apart by host and suffix, and that its errors do not
 * give a token away.
 */
#include "api/token_store.h"

#include "support/support.h"

namespace qvn::api {
namespace {

using test::must;

ServiceBase base(std::string_view address) {
    return must(client::parse_base(address));
}

TEST(TokenStore, KeepsOneTokenForEachHostAndInstallation) {
    const test::TempFolder folder;
    // Makes a new store for each call, so a token that is found must have been kept outside the
    // object. The folder does not exist before the first save.
    const auto store = [&](std::optional<std::string> suffix = std::nullopt) {
        return system_token_store(folder / "not yet there", std::move(suffix));
    };
    const ServiceBase local = base("http://localhost:1");

    must(store()->save(local, "a longer, earlier token"));
    // Shorter than the token before it, so any remains of that one would show.
    must(store()->save(local, "tökén"));
    must(store("0123abcd")->save(local, "other"));
    // Saved under http and found under https: the host with its port is the key, not the scheme.
    EXPECT_EQ(store()->load(base("https://localhost:1")), "tökén");
    EXPECT_EQ(store()->load(base("http://localhost:2")), std::nullopt);

    must(store()->remove(local));
    // Removing a token that is no longer there counts as success.
    must(store()->remove(local));
    EXPECT_EQ(store()->load(local), std::nullopt);
    EXPECT_EQ(store("0123abcd")->load(local), "other");
    must(store("0123abcd")->remove(local));
}

TEST(TokenStore, ReportsAHostThatItCannotTakeWithoutShowingTheToken) {
    const test::TempFolder folder;
    const auto store = system_token_store(folder.path(), "0123abcd");
    // Too long for a file name, and with a slash and dots in it. Saving and removing fail with the
    // same message, while loading just finds no token.
    const ServiceBase unfit{.host = std::string(600, 'h') + "/.."};

    const std::string error = test::error_of(store->save(unfit, "s3cret"));
    EXPECT_THAT(error, testing::StartsWith(
                           fmt::format("credential store (quillvane/{}#0123abcd): ", unfit.host)));
    EXPECT_FALSE(error.contains("s3cret"));
    EXPECT_EQ(test::error_of(store->remove(unfit)), error);
    EXPECT_EQ(store->load(unfit), std::nullopt);
}

}  // namespace
}  // namespace qvn::api
