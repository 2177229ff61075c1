#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/config.h"
#include "net/url.h"

namespace qvn::api {

/// The checked address of a price service. It is https, or http on this machine.
struct ServiceBase {
    std::string origin;  ///< "https://host:port": the root of every request.
    std::string host;    ///< "host:port" in lower case: the key of tokens, queues and catalogues.

    bool operator==(const ServiceBase&) const = default;
};

namespace client {

/// Checks an address that a person typed. A default port, path, query or fragment is dropped.
Result<ServiceBase> parse_base(std::string_view text);

/// The configured service, or the production one when that setting is no usable address.
ServiceBase service_base(const Config& config);

/// An address on the service. A segment never adds more than one level, whatever it holds.
net::Url url(const ServiceBase& base, std::initializer_list<std::string_view> segments,
             std::optional<std::string_view> query = std::nullopt);

/// The address of a market's live websocket.
std::string live_url(const ServiceBase& base, std::string_view market);

}  // namespace client
}  // namespace qvn::api
