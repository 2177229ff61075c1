/*
 * Builds the addresses and options that reach the test peers, whose settings come from QVN_PEER_
 * environment variables, and asks a peer what it has seen.
 */
#include "net/peers.h"

#include "os/process.h"

namespace qvn::net {
namespace {

std::string peer_setting(std::string_view name) {
    const auto value = os::env_text(fmt::format("QVN_PEER_{}", name).c_str());
    if (!value) panic("run this program under tests/net/peers/main.mjs");
    return *value;
}

}  // namespace

Url peer(std::string_view name, std::string_view target) {
    return test::must(Url::parse(peer_setting(name) + std::string(target)));
}

// Keeps the scheme, port and path and drops the query. The URL must have an explicit port, which
// is dereferenced unchecked.
Url behind_proxy(const Url& url) {
    return test::must(url.join(fmt::format("//peer.test:{}{}", *url.port(), url.path())));
}

ClientOptions peer_options() {
    return {.user_agent = "tester/1",
            .connect_timeout = 60s,
            .ca_file = path_from_text(peer_setting("AUTHORITY"))};
}

bool PeerTest::peers_see(std::string_view what) {
    const Url question = peer("PLAIN", fmt::format("/seen?what={}", what));
    return test::eventually([&] { return body_of({.url = question}) == "true"; });
}

}  // namespace qvn::net
