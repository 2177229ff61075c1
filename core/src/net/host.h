#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qvn::net {

/// The canonical text of a host, as http and the other special schemes read it.
Result<std::string> parse_host(std::string_view text);

/// The same for a scheme that the URL Standard does not know, whose host is no domain.
Result<std::string> parse_opaque_host(std::string_view text);

/// Whether a canonical host names this machine.
bool is_loopback(std::string_view host);

/// The platform's ASCII form of an international domain name; none when it has none.
std::optional<std::string> domain_to_ascii(const std::string& domain);

}  // namespace qvn::net
