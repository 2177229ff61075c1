/*
 * Checks, without any network, how the client reads a service's answers: the error text made from
 * a refusal, the waiting time in Retry-After and the time in a Date header. The functions get
 * plain values, and the tables pair each input with the text or number expected.
 */
#include "api/exchange.h"

#include "support/service.h"
#include "support/support.h"

namespace qvn::api::client {
namespace {

TEST(Refusal, ShowsTheCodeElseTheMessageElseTheReasonPhrase) {
    // An `error` that is not a string is passed over in favour of the message. Of two `error` keys
    // the later one counts, so null hides "first". A status without a standard phrase, such as
    // 599, shows "error".
    const std::vector<std::tuple<std::uint16_t, std::string, std::string_view>> cases{
        {503, R"({"error":"busy","message":"try later"})", "503 busy"},
        {400, R"({"error":{"error":"inner"},"message":"why"})", "400: why"},
        {400, R"({"error":"first","error":null,"message":1})", "400: Bad Request"},
        {400, R"({"error":"cut off")", "400: Bad Request"},
        {400, R"(["not","an object"])", "400: Bad Request"},
        {304, "", "304: Not Modified"},
        {599, "<html>", "599: error"},
    };
    for (const auto& [status, body, shown] : cases) {
        EXPECT_EQ(test::error_of(check_response({.status = status, .body = body})), shown);
    }
}

TEST(Refusal, TakesRetryAfterOnlyAsWholeSeconds) {
    const auto hint = [](std::string value) {
        return check_response({.status = 429, .headers = {{"retry-after", std::move(value)}}})
            .error()
            .retry_after;
    };
    EXPECT_EQ(hint("+5"), 5);
    EXPECT_EQ(hint(" 7\t"), 7);
    // The long number is 2^64, one more than 64 bits can hold. A no-break space is not trimmed as
    // a blank is.
    for (const auto value : {"", "+", "-1", "1.5", "5\u00a0", "18446744073709551616",
                             "Fri, 31 Dec 1999 23:59:59 GMT"}) {
        EXPECT_EQ(hint(value), std::nullopt) << value;
    }
}

TEST(ServiceTime, ReadsOnlyTheDateFormThatServersSend) {
    EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT"), 784'111'777'000);
    EXPECT_EQ(parse_http_date(" Thu, 01 Jan 1970 00:00:00 GMT "), 0);
    // A leap second is accepted and counts as the next midnight, the start of 1 March.
    EXPECT_EQ(parse_http_date("Thu, 29 Feb 2024 23:59:60 GMT"), 1'709'251'200'000);
    // Most of these differ from the accepted form in one detail. The day "6" has a blank at the
    // end that restores the usual 29 characters, and "unM" would be found in a packed list such as
    // "SunMon".
    for (const auto* garbage : {
             "",
             "Sunday, 06-Nov-94 08:49:37 GMT",
             "Sun Nov  6 08:49:37 1994",
             "Mon, 06 Nov 1994 08:49:37 GMT",
             "Sun, 06 Nov 1994 08:49:37 UTC",
             "Sun, 6 Nov 1994 08:49:37 GMT ",
             "Sun, 06 nov 1994 08:49:37 GMT",
             "Sun, 06 Nov +994 08:49:37 GMT",
             "Fri, 30 Feb 2024 00:00:00 GMT",
             "Sun, 06 Nov 1994 24:00:00 GMT",
             "Sun, 06 Nov 1994 08:60:00 GMT",
             "Sun, 06 Nov 1994 08:49:37 GMT!",
             "unM, 06 Nov 1994 08:49:37 GMT",
         }) {
        EXPECT_EQ(parse_http_date(garbage), std::nullopt) << garbage;
    }
}

}  // namespace
}  // namespace qvn::api::client
