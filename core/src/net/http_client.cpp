/*
 * Sends a request and follows its redirects by rewriting that same request before each new
 * exchange. The coroutine owns its request and a share of the transport, so neither depends on the
 * client staying alive.
 */
#include "net/http_client.h"

#include "net/exchange.h"
#include "net/transport.h"

namespace qvn::net {
namespace {

constexpr int kRedirectLimit = 10;

/// Turns `request` into the one that `redirect` asks for.
Result<void> follow(Request& request, const Response& redirect) {
    Url next = TRY(context(request.url.join(*redirect.headers.get("Location")), "bad redirect"));
    if (next.scheme() != "https" && next.scheme() != request.url.scheme()) {
        return fail("refused a redirect from {} to {}", request.url.scheme(), next.scheme());
    }
    // Compared before the URL is replaced. Once removed, the header stays off for later hops, even
    // back to the first origin.
    if (next.origin() != request.url.origin()) request.headers.remove("Authorization");
    request.url = std::move(next);

    // Other redirects become a GET without a body, so the headers describing that body go too.
    const bool repeats_request = redirect.status == 307 || redirect.status == 308;
    if (!repeats_request) {
        request.method = "GET";
        request.body.clear();
        request.headers.remove("Content-Type");
        request.headers.remove("Content-Encoding");
    }
    return {};
}

Task<Result<Response>> fetch(std::shared_ptr<Transport> transport, Request request) {
    CO_TRY(request.headers.check());
    // Set once, so redirects share the time instead of each starting afresh.
    const Instant deadline = std::chrono::steady_clock::now() +
                             request.timeout.value_or(transport->options().request_timeout);
    // Allows eleven exchanges: the first and ten redirected ones.
    for (int redirects = 0; redirects <= kRedirectLimit; ++redirects) {
        auto response = co_await exchange(*transport, request, deadline);
        if (!response || !is_redirect(*response)) co_return response;
        CO_TRY(follow(request, *response));
    }
    co_return fail("too many redirects");
}

}  // namespace

Result<HttpClient> HttpClient::create(ClientOptions options) {
    TRY(Headers{{"User-Agent", options.user_agent}}.check());
    auto loop = TRY(CurlLoop::create());
    return HttpClient(std::make_shared<Transport>(std::move(options), std::move(loop)));
}

Task<Result<Response>> HttpClient::send(Request request) const {
    return fetch(transport_, std::move(request));
}

}  // namespace qvn::net
