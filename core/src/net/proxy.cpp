#include "net/proxy.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "net/host.h"
#include "os/process.h"

namespace qvn::net {
namespace {

bool environment_names_proxy(std::string_view scheme) {
    const auto is_set = [](const char* name) { return !os::env_text(name).value_or("").empty(); };
    if (is_set("all_proxy") || is_set("ALL_PROXY")) return true;
    return scheme == "https" ? is_set("https_proxy") || is_set("HTTPS_PROXY")
                             : is_set("http_proxy");
}

std::vector<std::string> entries_of(std::string list) {
    std::ranges::replace(list, ' ', ';');
    std::vector<std::string> entries;
    for (const std::string_view entry : text::split(list, ';')) {
        if (!entry.empty()) entries.emplace_back(entry);
    }
    return entries;
}

bool matches(std::string_view pattern, std::string_view host) {
    const std::size_t star = pattern.find('*');
    if (star == pattern.npos) return pattern == host;
    if (!host.starts_with(pattern.substr(0, star))) return false;
    for (std::size_t rest = star; rest <= host.size(); ++rest) {
        if (matches(pattern.substr(star + 1), host.substr(rest))) return true;
    }
    return false;
}

bool is_bypassed(std::string_view host, const std::string& bypass) {
    return std::ranges::any_of(entries_of(text::ascii_lower(bypass)), [&](const auto& pattern) {
        return pattern == "<local>" ? host.find_first_of(".:") == host.npos
                                    : matches(pattern, host);
    });
}

std::string server_for(const std::string& scheme, const std::string& servers) {
    constexpr std::string_view kSocks = "socks=";
    std::string general;
    for (const std::string& entry : entries_of(servers)) {
        if (entry.starts_with(scheme + '=')) return entry.substr(scheme.size() + 1);
        if (entry.starts_with(kSocks)) general = "socks4://" + entry.substr(kSocks.size());
        if (!entry.contains('=')) general = entry;
    }
    return general;
}

}  // namespace

std::optional<std::string> choose_proxy(const Url& url, const SystemProxy& system) {
    if (is_loopback(url.host())) return "";
    if (environment_names_proxy(url.scheme())) return std::nullopt;
    if (is_bypassed(url.host(), system.bypass)) return "";
    return server_for(url.scheme(), system.servers);
}

}  // namespace qvn::net
