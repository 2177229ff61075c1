#include "api/exchange.h"

#include <chrono>

#include "api/json/read.h"
#include "base/text.h"

namespace qvn::api::client {
namespace {

/// The version of the protocol's client, which does not follow the program's.
constexpr std::string_view kUserAgent = "quillvane-app/0.1.0";
constexpr auto kConnectTimeout = 10s;
constexpr auto kRequestTimeout = 120s;

struct Explanation {
    std::optional<std::string> code;
    std::optional<std::string> message;
};

/// A member that is a string gives that; one of any other type gives none and is no failure.
std::optional<std::string> text_or_none(json::Parser& parser) {
    if (parser.peek() == '"') return std::string(parser.string());
    parser.check_value();
    return std::nullopt;
}

/// What the body of a refusal says. It may be anything, a gateway's HTML page for one.
Explanation explanation_in(std::string_view body) {
    const auto take = [](json::Parser& parser) {
        Explanation found;
        if (!parser.open('{')) return found;
        for (bool first = true; const auto next = parser.next_key(first); first = false) {
            const std::string key(*next);
            parser.colon();
            std::optional<std::string> value = text_or_none(parser);
            if (key == "error") {
                found.code = std::move(value);
            } else if (key == "message") {
                found.message = std::move(value);
            }
        }
        return found;
    };
    return json::read_with(body, take).value_or(Explanation{});
}

/// Only a number of seconds counts; a date does not.
std::optional<std::uint64_t> retry_after(const net::Headers& headers) {
    const auto value = headers.get("Retry-After");
    if (!value || !net::is_visible_ascii(*value)) return std::nullopt;
    return text::parse_u64(text::trim(*value));
}

/// The number that the `count` digits at `at` give, if they are all digits.
std::optional<unsigned> digits_at(std::string_view date, std::size_t at, std::size_t count) {
    const std::string_view digits = date.substr(at, count);
    if (!std::ranges::all_of(digits, text::is_ascii_digit)) return std::nullopt;
    return static_cast<unsigned>(text::parse_u64(digits).value_or(0));
}

/// Which of the three-letter names `name` is, counting from 0.
std::optional<unsigned> index_in(std::string_view names, std::string_view name) {
    const std::size_t at = names.find(name);
    if (at == names.npos || at % 3 != 0) return std::nullopt;
    return static_cast<unsigned>(at / 3);
}

}  // namespace

std::optional<std::int64_t> parse_http_date(std::string_view value) {
    using namespace std::chrono;
    // Weekdays from Sunday and months from January, as `std::chrono` counts them.
    constexpr std::string_view kDays = "SunMonTueWedThuFriSat";
    constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    constexpr std::string_view kForm = "ddd, 00 mmm 0000 00:00:00 GMT";

    const std::string_view date = text::trim(value);
    if (date.size() != kForm.size()) return std::nullopt;
    for (std::size_t at = 0; at < kForm.size(); ++at) {
        const bool free = kForm[at] == 'd' || kForm[at] == 'm' || kForm[at] == '0';
        if (!free && date[at] != kForm[at]) return std::nullopt;
    }
    const auto day_name = index_in(kDays, date.substr(0, 3));
    const auto month = index_in(kMonths, date.substr(8, 3));
    const auto day = digits_at(date, 5, 2);
    const auto year = digits_at(date, 12, 4);
    const auto hour = digits_at(date, 17, 2);
    const auto minute = digits_at(date, 20, 2);
    const auto second = digits_at(date, 23, 2);
    if (!day_name || !month || !day || !year || !hour || !minute || !second) return std::nullopt;

    const year_month_day calendar{std::chrono::year(static_cast<int>(*year)),
                                  std::chrono::month(*month + 1), std::chrono::day(*day)};
    // A second of 60 is a leap second.
    if (!calendar.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    const sys_days midnight{calendar};
    if (weekday(midnight).c_encoding() != *day_name) return std::nullopt;
    const auto time = midnight + hours(*hour) + minutes(*minute) + seconds(*second);
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

Result<net::HttpClient> http_client() {
    return net::HttpClient::create({.user_agent = std::string(kUserAgent),
                                    .connect_timeout = kConnectTimeout,
                                    .request_timeout = kRequestTimeout});
}

net::Request with_token(net::Request request, std::optional<std::string_view> token) {
    if (token) request.headers.set("Authorization", fmt::format("Bearer {}", *token));
    return request;
}

ApiResult<std::string> check_response(net::Response response) {
    if (!response.body) return std::unexpected(ApiError::from_http(response.body.error()));
    if (net::is_success(response.status)) return std::move(*response.body);

    Explanation said = explanation_in(*response.body);
    const std::string phrase(net::reason_phrase(response.status).value_or("error"));
    return std::unexpected(ApiError{.status = response.status,
                                    .code = std::move(said.code),
                                    .message = std::move(said.message).value_or(phrase),
                                    .retry_after = retry_after(response.headers)});
}

}  // namespace qvn::api::client
