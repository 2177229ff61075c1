#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/error.h"
#include "net/http_client.h"

/// What all requests to the service, and all its answers, have in common.
namespace qvn::api::client {

/// The one HTTP client of a running core.
Result<net::HttpClient> http_client();

/// `request`, authorised as this device when there is a token.
net::Request with_token(net::Request request, std::optional<std::string_view> token);

/// The body of an answer in 200..299. Any other status gives what the service said about it. A
/// body that did not arrive whole gives an error without a status, whatever the status was.
ApiResult<std::string> check_response(net::Response response);

/// The time that a Date header gives, in Unix milliseconds. Only the form that servers send now
/// counts, as "Sun, 06 Nov 1994 08:49:37 GMT"; any other text is as if there were no header.
std::optional<std::int64_t> parse_http_date(std::string_view value);

}  // namespace qvn::api::client
