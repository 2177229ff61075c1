#include "app/pair.h"

#include "app/fixture.h"
#include "app/status_updates.h"

namespace qvn::app {
namespace {

using test::eventually;
using test::must;
using State = Pairing::State;

// Matches the polls but not the request that starts a pairing, whose path ends before the last
// slash.
constexpr std::string_view kPolls = "/api/v1/devices/pair/*";

class DevicePairing : public test::ServedAppTest {
protected:
    Pairing begin() { return must(runtime.block_on(pair::start(app))); }

    [[nodiscard]] bool reaches(State state) const {
        return eventually([&] { return app->status().pairing.value().state == state; });
    }

    /// A poll's task holds a share of the app for as long as it runs.
    [[nodiscard]] bool polls_running(long count) const {
        // The fixture holds the one share that is not a poll's.
        return eventually([&] { return app.use_count() == 1 + count; });
    }

    const test::LogCapture log;
};

TEST_F(DevicePairing, OutlastsFailedPollsAndStoresTheToken) {
    auto account = app->settings_tick.subscribe();
    service.control("fault", {{"path", kPolls}, {"status", 500}, {"times", 1}});
    begin();
    ASSERT_TRUE(pass(3s));
    ASSERT_TRUE(pass(3s));
    // Waits for the third sleep, so that the code is confirmed between two polls and the next one
    // brings the token.
    ASSERT_TRUE(sleeps(3s));
    const std::string token = service.control("confirm-pairing")["token"];
    ASSERT_TRUE(pass(3s));
    // The task has ended, so the token, the tick and the log are final.
    ASSERT_TRUE(polls_running(0));

    EXPECT_TRUE(reaches(State::paired));
    EXPECT_EQ(app->token(), token);
    EXPECT_TRUE(account.changed().take());
    EXPECT_TRUE(log.contains("paired with " + service.base().host));
    // The token is a secret and must not reach the log.
    EXPECT_FALSE(log.contains(token));

    must(pair::unpair(*app));
    EXPECT_EQ(app->token(), std::nullopt);
    EXPECT_FALSE(app->status().server.paired);
    EXPECT_TRUE(account.changed().take());
}

TEST_F(DevicePairing, ATokenThatCannotBeStoredIsAFailure) {
    tokens->fail_with("the vault is locked");
    begin();
    service.control("confirm-pairing");
    ASSERT_TRUE(pass(3s));
    ASSERT_TRUE(polls_running(0));

    EXPECT_TRUE(reaches(State::failed));
    EXPECT_EQ(app->status().pairing->error, "the vault is locked");
    EXPECT_FALSE(log.contains("paired with"));
    EXPECT_TRUE(log.contains("the vault is locked"));
}

TEST_F(DevicePairing, ExpiresByTheServicesWordOrByTheClock) {
    begin();
    service.control("expire-pairing");
    ASSERT_TRUE(pass(3s));
    EXPECT_TRUE(reaches(State::expired));

    const Pairing second = begin();
    ASSERT_TRUE(sleeps(3s));
    // Leaps from the first sleep to 1 ms past the end of the code. The poll that wakes finds it
    // expired and does not ask, so the one request counted is that of the first pairing.
    clock.advance(Millis(second.expires - clock.now_ms() + 1));
    EXPECT_TRUE(reaches(State::expired));
    EXPECT_EQ(requests(kPolls).size(), 1u);
}

TEST_F(DevicePairing, CountsTheCodesLifetimeFromTheServicesOwnTime) {
    service.control("configure", {{"pairingMs", 9'000}});
    Millis ahead{0};
    for (const Millis wall : {Millis(1h), Millis(-1h)}) {
        // `ahead` holds the shift in force, so the clock moves by the difference: 1 h on, then 2 h
        // back to stand 1 h behind the service.
        clock.shift_wall(wall - std::exchange(ahead, wall));
        service.control("clear-requests");
        const Pairing pairing = begin();
        EXPECT_EQ(pairing.expires, clock.now_ms() + 9'000);

        // Polls at 3, 6 and 9 s. The code lives for 9 s and the last of them still asks; the one
        // at 12 s does not.
        for (int poll = 0; poll < 3; ++poll) ASSERT_TRUE(pass(3s));
        EXPECT_EQ(requests(kPolls, 3).size(), 3u);
        EXPECT_EQ(app->status().pairing->state, State::waiting);
        ASSERT_TRUE(pass(3s));
        EXPECT_TRUE(reaches(State::expired));
        ASSERT_TRUE(polls_running(0));
        EXPECT_EQ(requests(kPolls).size(), 3u);
    }
}

TEST_F(DevicePairing, WithoutTheServicesTimeOnlyItsWordEndsTheCode) {
    const test::Json answer = {{"code", "c"}, {"pairId", "p"}, {"expires", kStartMs + 9'000}};
    // No date at all, and one whose hour cannot exist.
    for (const test::Json& date :
         {test::Json(nullptr), test::Json("Thu, 01 Jan 2026 25:00:00 GMT")}) {
        service.control("clear-requests");
        service.control("fault", {{"path", "/api/v1/devices/pair"},
                                  {"body", answer},
                                  {"headers", {{"date", date}}},
                                  {"times", 1}});
        // Five polls are told to wait, the last at 15 s, well past the 9 s. The sixth reaches the
        // service itself, which does not know this pairing and ends it.
        service.control("fault",
                        {{"path", kPolls}, {"body", {{"status", "waiting"}}}, {"times", 5}});
        EXPECT_EQ(begin().expires, kStartMs + 9'000);

        for (int poll = 0; poll < 5; ++poll) ASSERT_TRUE(pass(3s));
        EXPECT_EQ(requests(kPolls, 5).size(), 5u);
        EXPECT_EQ(app->status().pairing->state, State::waiting);
        ASSERT_TRUE(pass(3s));
        EXPECT_TRUE(reaches(State::expired));
        ASSERT_TRUE(polls_running(0));
        EXPECT_EQ(requests(kPolls).size(), 6u);
    }
}

TEST_F(DevicePairing, ACancelOrAnotherServiceEndsThePollUnasked) {
    begin();
    clear_pairing(*app);
    ASSERT_TRUE(pass(3s));
    ASSERT_TRUE(polls_running(0));

    begin();
    must(app->update_settings({.server = "https://other.example"}));
    ASSERT_TRUE(pass(3s));
    // The poll belongs to the service it began with and does not carry its pairing over to the new
    // one.
    ASSERT_TRUE(polls_running(0));
    EXPECT_EQ(app->status().pairing, std::nullopt);
    EXPECT_EQ(requests(kPolls).size(), 0u);
}

TEST_F(DevicePairing, ALateAnswerLeavesItsReplacementAlone) {
    service.control("fault", {{"path", kPolls}, {"kind", "stall"}});
    const Pairing first = begin();
    ASSERT_TRUE(pass(3s));
    requests(kPolls, 1);
    const Pairing second = begin();

    // Ends the first code at the service while its poll still hangs, so the late answer says that
    // it expired.
    service.control("expire-pairing", {{"code", first.code}});
    service.control("clear-faults");
    // Of the two tasks only the second pairing's is left, so the late answer has been handled.
    ASSERT_TRUE(polls_running(1));
    EXPECT_EQ(app->status().pairing, second);
}

TEST_F(DevicePairing, TheLinkCarriesOnlyTheCodesLettersAndDigits) {
    const test::Json answer = {{"code", "ab-12 é&c"}, {"pairId", "p"}, {"expires", 1}};
    service.control("fault", {{"path", "/api/v1/devices/pair"}, {"status", 200}, {"body", answer}});
    const Pairing pairing = begin();
    EXPECT_EQ(pairing.code, "ab-12 é&c");
    EXPECT_EQ(pairing.url, service.origin() + "/pair?code=ab12c");
}

TEST(DeviceLabel, NamesTheComputerInAtMost48Characters) {
    const test::ScopedEnv host("HOSTNAME", "fallback");
    const auto label_for = [](std::optional<std::string> name) {
        const test::ScopedEnv computer("COMPUTERNAME", name);
        return pair::device_label();
    };
    EXPECT_EQ(label_for(std::nullopt), "Desktop app on fallback");
    // Blanks and control characters are dropped and leave nothing. A name that is set but empty
    // does not fall back to the host's.
    EXPECT_EQ(label_for(" \x01\u0085 "), "Desktop app");
    // The tab goes, and 61 characters are cut to 48. Ë counts as one although it takes two bytes
    // in UTF-8, which leaves room for 47 more.
    EXPECT_EQ(label_for("\tË" + std::string(60, 'x')), "Desktop app on Ë" + std::string(47, 'x'));
}

}  // namespace
}  // namespace qvn::app
