#include "api/service_base.h"

#include "base/deployment.h"
#include "base/panic.h"
#include "base/text.h"

namespace qvn::api::client {

Result<ServiceBase> parse_base(std::string_view text) {
    const net::Url address = TRY(context(net::Url::parse(text::trim(text)), "not a URL"));
    if (address.host().empty()) return fail("the URL has no host");

    const bool local = address.host() == "localhost" || address.host() == "127.0.0.1";
    if (address.scheme() != "https" && !(address.scheme() == "http" && local)) {
        return fail("{}:// isn't allowed (use https://)", address.scheme());
    }
    if (address.has_credentials()) return fail("the URL can't carry a user name or password");
    return ServiceBase{.origin = address.origin(), .host = address.host_and_port()};
}

ServiceBase service_base(const Config& config) {
    if (auto configured = parse_base(config.server)) return std::move(*configured);
    if (auto production = parse_base(deployment::kServiceOrigin)) return std::move(*production);
    panic("production URL");
}

net::Url url(const ServiceBase& base, std::initializer_list<std::string_view> segments,
             std::optional<std::string_view> query) {
    Result<net::Url> address = net::Url::parse(base.origin);
    if (!address) panic("a parsed base");
    for (const std::string_view segment : segments) address->append_segment(segment);
    if (query) address->set_query(*query);
    return std::move(*address);
}

std::string live_url(const ServiceBase& base, std::string_view market) {
    net::Url address = url(base, {"api", "v1", "live"}, fmt::format("market={}", market));
    address.set_scheme(address.scheme() == "https" ? "wss" : "ws");
    return address.text();
}

}  // namespace qvn::api::client
