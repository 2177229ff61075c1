#include "api/client.h"

#include "base/units.h"
#include "support/service.h"
#include "support/support.h"

namespace qvn::api {
namespace {

using test::error_of;
using test::Json;
using test::must;

const std::string kMarket = "forever.normal.horde.us";

/// The stand-in service also checks each request's user agent, headers, body and token.
class Client : public testing::Test {
protected:
    template <class Record>
    ApiResult<Record> run(ServiceClient::Call<Record> call) {
        return runtime.block_on(std::move(call));
    }

    /// The error of `call` when the service answers it with `fault`.
    template <class Record>
    ApiError failure(Json fault, ServiceClient::Call<Record> call) {
        // The fault is set right before the call and cleared right after it, so the calls that
        // follow get ordinary answers again.
        service.control("fault", std::move(fault));
        const ApiResult<Record> result = run(std::move(call));
        service.control("clear-faults");
        // An unexpected success becomes a marker text, so a comparison fails with a readable
        // message and no missing error is read.
        return result ? ApiError{.message = "(no error)"} : result.error();
    }

    // The order matters: the base, the token and the file's address come from the service, and the
    // client uses the runtime. Destruction goes the other way, so the client goes first and the
    // service last.
    test::Service service;
    const ServiceBase& base = service.base();
    const std::string token = service.mint_token();
    const std::string cdn_file = service.origin() + "/cdn/file";
    async::Runtime runtime{2};
    const ServiceClient client{runtime, must(client::http_client())};
};

TEST_F(Client, PairsAndThenSpeaksForTheAccount) {
    service.control("configure", {{"email", "a@b.example"}, {"env", "test"}});
    EXPECT_EQ(must(run(client.config(base))).env, "test");
    EXPECT_EQ(must(run(client.me(base, std::nullopt))).user, std::nullopt);

    // The quotes and the accented letter show that the name survives its trip through JSON.
    const PairStart start = must(run(client.pair_start(base, "Zoë's \"PC\"")));
    // Polled before the confirmation on purpose: the same pairing must first read as waiting and
    // later as paired, with the token that the confirmation gave out.
    EXPECT_EQ(must(run(client.pair_poll(base, start.pair_id))), PairPoll{"waiting"});
    const Json confirmed = service.control("confirm-pairing", {{"code", start.code}});
    EXPECT_EQ(confirmed["name"], "Zoë's \"PC\"");

    const PairPoll poll = must(run(client.pair_poll(base, start.pair_id)));
    EXPECT_EQ(poll, (PairPoll{"paired", confirmed["token"].get<std::string>()}));
    EXPECT_EQ(must(run(client.me(base, poll.token))).user.value().email, "a@b.example");
    EXPECT_EQ(error_of(run(client.markets(base, "revoked"))), "401 unauthorized");
    // Unless the id is escaped, the dots and slashes would lead to another route. The answer shows
    // that the pairing route got it as a plain, unknown id.
    EXPECT_EQ(error_of(run(client.pair_poll(base, "../../me"))), "404 unknown_pairing");
}

TEST_F(Client, GetsTheSamePricesFromTheApiAndTheCdn) {
    service.control("seed", {{"market", kMarket}, {"keys", 2000}});
    const Snapshot snapshot = must(run(client.snapshot(base, kMarket)));
    EXPECT_EQ(snapshot.rows.size(), 2000);

    const std::string cdn = must(run(client.config(base))).cdn_base.value();
    // The pointer names the current snapshot by a path relative to the CDN's base, so the two are
    // joined for the next request.
    const SnapshotPointer pointer =
        must(run(client.cdn_pointer(fmt::format("{}snap/v1/{}/latest.json", cdn, kMarket))));
    EXPECT_EQ(must(run(client.cdn_snapshot(cdn + pointer.path))), snapshot);
    EXPECT_EQ(must(run(client.table(base, token, kMarket, std::nullopt))).rows, snapshot.rows);

    // The null must come back as an empty optional and not as zero.
    service.control("change", {{"market", kMarket}, {"rows", {{42, 100, nullptr, 5}}}});
    const std::vector<TableRow> changed{{42, 100, std::nullopt, 5}};
    const LiveFiles files = must(run(client.files(base, token, kMarket))).live.value();
    EXPECT_EQ(must(run(client.cdn_change(files.changes.at(0).url))).rows, changed);

    // Only the query counts here, so the rows are dropped. The call must stay the last one before
    // the log is read.
    must(run(client.table(base, token, kMarket, 1234)));
    EXPECT_EQ(service.control("requests").back()["query"], "since=1234");
}

TEST_F(Client, UploadsBooksAndNamesUnchanged) {
    BookUpload book{.market = kMarket, .at = 1'700'000'000'000, .auctions = 50'000};
    for (std::uint64_t key = 1; key <= book.auctions; ++key) {
        book.entries.push_back({.key = key, .unit_price = key * 7919, .stack = 20, .count = 1});
    }
    EXPECT_TRUE(must(run(client.upload_book(base, token, book.pack()))).credited);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of 50,000 entries
    // each.
    EXPECT_TRUE(service.control("books").at(0)["text"] == book.serialize());

    const NameBatch names{"1.15.7", {{.key = 7, .name = "Épée\t\"1\""}}};
    EXPECT_EQ(must(run(client.upload_seen(base, token, names))), (SeenAnswer{.added = 1}));
    // The items are keyed by text, so key 7 is found under "7", with its tab, quotes and accents
    // intact.
    EXPECT_EQ(must(run(client.items(base))).items.at("7").n, names.items[0].name);
}

TEST_F(Client, TurnsEveryBadAnswerIntoAnError) {
    // One route stands for all here; the faults differ, not the calls.
    const auto config_fails = [&](Json fault) { return failure(fault, client.config(base)); };
    EXPECT_EQ(config_fails({{"status", 503},
                            {"headers", {{"Retry-After", "30"}}},
                            {"body", {{"error", "busy"}, {"message", "try later"}}}}),
              (ApiError{503, "busy", "try later", 30}));
    // A page that is not JSON gives no code or message, so the status's standard phrase fills in.
    EXPECT_EQ(config_fails({{"kind", "html"}, {"status", 502}}),
              (ApiError{.status = 502, .message = "Bad Gateway"}));
    // With a status of 200 the body has to parse, and the error then carries no status.
    EXPECT_EQ(config_fails({{"kind", "html"}, {"status", 200}}),
              ApiError{.message = "unexpected answer: expected value at line 1 column 1"});
    // The body is one byte over the cap, 1,048,577 bytes. The size error wins over the status of
    // 500, which does not appear.
    EXPECT_EQ(config_fails({{"status", 500}, {"body", std::string(1_MiB + 1, ' ')}}),
              ApiError{.message = "response exceeds 1048576 bytes"});

    for (const auto kind : {"half", "reset"}) {
        const ApiError error = config_fails({{"kind", kind}});
        EXPECT_EQ(error.status, std::nullopt);
        // The wording of a broken transfer is left open. The test only rules out silence, success
        // and a complaint about the JSON.
        EXPECT_THAT(error.message,
                    testing::Not(testing::AnyOf("", "(no error)",
                                                testing::StartsWith("unexpected answer"))));
    }
}

TEST_F(Client, GivesUpOnAServiceThatIsTooSlow) {
    const ServiceClient hasty(runtime, must(net::HttpClient::create({
                                           .user_agent = "quillvane-app/0.1.0",
                                           .request_timeout = 200ms,
                                       })));
    const ApiError error = failure({{"kind", "stall"}}, hasty.config(base));
    EXPECT_EQ(error.status, std::nullopt);
    // Matches "time" as well as "Timeout", whatever the case of the first letter.
    EXPECT_THAT(error.message, testing::ContainsRegex("ime"));
}

TEST_F(Client, HoldsEachRouteToItsCap) {
    const auto expect_cap = [&](std::size_t cap, auto call) {
        // One byte too many must fail, and the message must name the cap itself: for 1 MiB,
        // 1,048,577 bytes are sent and 1048576 is named.
        EXPECT_EQ(failure({{"kind", "oversize"}, {"bytes", cap + 1}}, std::move(call)).message,
                  fmt::format("response exceeds {} bytes", cap));
    };
    const std::string pointer = fmt::format("{}/cdn/snap/v1/{}/latest.json", base.origin, kMarket);
    expect_cap(1_MiB, client.me(base, token));
    expect_cap(1_MiB, client.pair_start(base, "name"));
    expect_cap(1_MiB, client.files(base, token, kMarket));
    expect_cap(1_MiB, client.cdn_pointer(pointer));
    expect_cap(4_MiB, client.markets(base, token));
    expect_cap(64_MiB, client.table(base, token, kMarket, std::nullopt));
    expect_cap(64_MiB, client.snapshot(base, kMarket));
    // The fault answers in place of the file, so the pointer's address serves for these two calls
    // as well.
    expect_cap(64_MiB, client.cdn_snapshot(pointer));
    expect_cap(64_MiB, client.cdn_change(pointer));
    expect_cap(128_MiB, client.items(base));

    // A body of exactly the cap must pass, also when it comes in chunks, which announce no total
    // length beforehand.
    service.control("fault", {{"kind", "oversize"}, {"bytes", 1_MiB}, {"chunked", true}});
    EXPECT_TRUE(run(client.config(base)));
}

TEST_F(Client, WordsTheFailuresOfFilesItemsAndTheCdnInTheirOwnWays) {
    const auto shown = [&](Json fault, auto call) {
        return fmt::format("{}", failure(std::move(fault), std::move(call)));
    };
    // These three calls must leave out the code in the body and show the status with its phrase or
    // the route.
    const Json missing{{"status", 404}, {"body", {{"error", "ignored"}}}};
    EXPECT_EQ(shown(missing, client.files(base, token, kMarket)), "files: 404 Not Found");
    EXPECT_EQ(shown(missing, client.items(base)), "404: GET /api/v1/items");
    EXPECT_EQ(shown(missing, client.cdn_change(cdn_file)), cdn_file + ": 404 Not Found");

    // An empty body with a good status fails in the parser. The reason is the same each time, and
    // only the prefix tells the calls apart; items has none.
    const Json empty{{"body", ""}};
    const std::string reason = "EOF while parsing a value at line 1 column 0";
    EXPECT_EQ(shown(empty, client.files(base, token, kMarket)), "files: " + reason);
    EXPECT_EQ(shown(empty, client.items(base)), reason);
    EXPECT_EQ(shown(empty, client.cdn_pointer(cdn_file)), "pointer: " + reason);
    EXPECT_EQ(shown(empty, client.cdn_snapshot(cdn_file)), "snapshot: " + reason);
    EXPECT_EQ(shown(empty, client.cdn_change(cdn_file)), "change: " + reason);

    EXPECT_EQ(shown({{"base64", "H4s="}}, client.cdn_change(cdn_file)), "not gzip");
    // Needs no fault, since without a host there is nothing to send a request to.
    EXPECT_EQ(error_of(run(client.cdn_change("/relative"))), "relative URL without a base");
}

TEST_F(Client, NeverSendsOrShowsATokenThatWouldBreakItsHeader) {
    // The line break would end the header and start a second one. The call must fail before
    // anything is sent, and its message must not repeat the token.
    const std::string error = error_of(run(client.me(base, "s3cret\r\nX-Injected: 1")));
    EXPECT_NE(error, "(no error)");
    EXPECT_FALSE(error.contains("s3cret"));
    EXPECT_THAT(service.control("requests"), testing::IsEmpty());
}

}  // namespace
}  // namespace qvn::api
