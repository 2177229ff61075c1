/*
 * Checks how an address typed by a user becomes the base of the service, which addresses are
 * refused, and how request addresses are built on that base.
 */
#include "api/service_base.h"

#include "base/deployment.h"
#include "support/support.h"

namespace qvn::api::client {
namespace {

using test::must;

// Spaces around the address, capitals, the path and the scheme's default port all go, while
// another port stays. An empty user name before `@` is tolerated. The escaped host is decoded
// first and then put into its ASCII form, `xn--n3h`.
TEST(ServiceBase, KeepsOnlyTheOriginOfAnAddress) {
    const std::vector<std::pair<std::string_view, ServiceBase>> cases{
        {"\u00a0 HTTPS://Prices.Example:443/a?b#c\n", {"https://prices.example", "prices.example"}},
        {"https://@prices.example:8443", {"https://prices.example:8443", "prices.example:8443"}},
        {"http://LOCALHOST:80/", {"http://localhost", "localhost"}},
        {"http://127.0.0.1:8787", {"http://127.0.0.1:8787", "127.0.0.1:8787"}},
        {"https://[::1]:1", {"https://[::1]:1", "[::1]:1"}},
        {"https://%E2%98%83.Example", {"https://xn--n3h.example", "xn--n3h.example"}},
    };
    for (const auto& [text, base] : cases) EXPECT_EQ(must(parse_base(text)), base) << text;
}

TEST(ServiceBase, RefusesWhatCouldExposeTheToken) {
    constexpr std::string_view kPlain = "http:// isn't allowed (use https://)";
    constexpr std::string_view kCredentials = "the URL can't carry a user name or password";
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"prices.example", "not a URL: relative URL without a base"},
        {"mailto:a@prices.example", "the URL has no host"},
        {"ftp://user@localhost", "ftp:// isn't allowed (use https://)"},
        {"http://prices.example", kPlain},
        {"http://[::1]", kPlain},
        {"http://a.localhost", kPlain},
        {"http://localhost@prices.example", kPlain},
        {"http://prices.example\\@localhost", kPlain},
        {"https://user@prices.example", kCredentials},
        {"https://:secret@prices.example", kCredentials},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(test::error_of(parse_base(text)), error);
}

// An address that cannot be parsed is replaced without an error.
TEST(ServiceBase, FallsBackOnProduction) {
    EXPECT_EQ(service_base({.server = "garbage"}).origin, deployment::kServiceOrigin);
    EXPECT_EQ(service_base({.server = "https://a.example/x"}).origin, "https://a.example");
}

// The segment `..` is dropped, and a slash inside a segment becomes %2F. The percent sign is
// escaped as well, so `%2e%2e` turns into `%252e%252e` and cannot be decoded into two dots in one
// step.
TEST(ServiceBase, BuildsAddressesThatNoSegmentCanBreakOutOf) {
    const ServiceBase secure = must(parse_base("https://a.example"));
    EXPECT_EQ(url(secure, {"ah", "..", "a/b\\c?d#e", "%2e%2e"}, "x=1 2").text(),
              "https://a.example/ah/a%2Fb%5Cc%3Fd%23e/%252e%252e?x=1%202");
    EXPECT_EQ(live_url(secure, "m.1"), "wss://a.example/api/v1/live?market=m.1");
    EXPECT_EQ(live_url(must(parse_base("http://localhost:1")), "m"),
              "ws://localhost:1/api/v1/live?market=m");
}

}  // namespace
}  // namespace qvn::api::client
