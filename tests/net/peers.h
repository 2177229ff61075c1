#pragma once

#include <string>
#include <string_view>

#include "async/runtime.h"
#include "net/http_client.h"
#include "support/support.h"

/// The servers that peers/main.mjs runs beside the tests.
namespace qvn::net {

/// `target` on the peer called `name`: "PLAIN", "SECURE" and so on.
Url peer(std::string_view name, std::string_view target = "/");

/// The same server under a name that only the proxy among the peers can reach.
Url behind_proxy(const Url& url);

/// Options that trust the peers' authority, with timeouts that a loaded machine does not reach.
ClientOptions peer_options();

class PeerTest : public testing::Test {
protected:
    Result<Response> send(Request request) {
        return runtime.block_on(client.send(std::move(request)));
    }

    /// The body of an answer that has to arrive whole.
    std::string body_of(Request request) {
        return test::must(test::must(send(std::move(request))).body);
    }

    /// Waits until a peer has noted `what`.
    [[nodiscard]] bool peers_see(std::string_view what);

    // One worker, so a request that blocked it would hold up every other.
    async::Runtime runtime{1};
    HttpClient client = test::must(HttpClient::create(peer_options()));
};

}  // namespace qvn::net
