#include "app/server/guard.h"

namespace qvn::app::server {
namespace {

/// A value that is not plain text counts as absent.
std::optional<std::string_view> header_text(const net::Headers& headers, std::string_view name) {
    const auto value = headers.get(name);
    return value && net::is_visible_ascii(*value) ? value : std::nullopt;
}

bool names_local_page(std::string_view value, std::string_view scheme, std::uint16_t port) {
    constexpr std::uint16_t kHttpPort = 80;
    for (const std::string_view host : {"127.0.0.1", "localhost"}) {
        if (value == fmt::format("{}{}:{}", scheme, host, port)) return true;
        // Browsers leave the default port out.
        if (port == kHttpPort && value == fmt::format("{}{}", scheme, host)) return true;
    }
    return false;
}

}  // namespace

bool guard(std::string_view method, const net::Headers& headers,
           std::optional<std::string_view> authority, std::uint16_t port) {
    if (!names_local_page(header_text(headers, "Host").value_or(""), "", port)) return false;
    if (authority && !names_local_page(*authority, "", port)) return false;
    if (method == "GET" || method == "HEAD") return true;

    // A browser always names the origin; a program on this machine need not.
    const auto origin = header_text(headers, "Origin");
    if (origin && !names_local_page(*origin, "http://", port)) return false;
    return header_text(headers, "Content-Type").value_or("").starts_with("application/json");
}

}  // namespace qvn::app::server
