#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/http.h"

namespace qvn::app::server {

/// Whether a request may go on. Any web page that the user has open can make their browser call
/// this port, so the request must name the local page as its host, which defeats DNS rebinding;
/// and one that changes something must come from that page, as JSON, which no form can send.
/// `authority` is that of a target in the absolute form, which must name the local page as well.
bool guard(std::string_view method, const net::Headers& headers,
           std::optional<std::string_view> authority, std::uint16_t port);

}  // namespace qvn::app::server
