#pragma once

#include <optional>
#include <string>

#include "net/url.h"

namespace qvn::net {

/// The user's proxy setting, as Windows keeps it. Entries stand between semicolons or spaces.
struct SystemProxy {
    /// "host:port" for every scheme, or entries such as "https=host:port" and "socks=host:port".
    std::string servers;
    /// Hosts to reach directly, with "*" for any text; "<local>" stands for names without a dot.
    std::string bypass;
};

/// The setting as it is now; empty when there is none.
SystemProxy system_proxy();

/// The proxy for an http or https address: empty for a direct connection, and none where the
/// environment names one, which libcurl reads by itself along with "no_proxy".
std::optional<std::string> choose_proxy(const Url& url, const SystemProxy& system);

}  // namespace qvn::net
