#include "api/exchange.h"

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

}  // namespace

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
