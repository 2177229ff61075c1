#pragma once

#include <memory>

#include "net/curl_loop.h"
#include "net/http_client.h"

namespace qvn::net {

/// What a client's requests and websockets share: how a connection is made, and the loop that
/// drives it.
class Transport {
public:
    Transport(ClientOptions options, std::unique_ptr<CurlLoop> loop)
        : options_(std::move(options)), loop_(std::move(loop)) {}

    const ClientOptions& options() const { return options_; }
    CurlLoop& loop() const { return *loop_; }

    /// Points `job` at `url`, with the proxy, the roots and the connect timeout. Fails for a scheme
    /// that the client does not allow.
    Result<void> aim(CurlJob& job, const Url& url) const;

private:
    const ClientOptions options_;
    const std::unique_ptr<CurlLoop> loop_;
};

/// A time limit for libcurl, to which 0 would mean none.
long curl_millis(Duration limit);

}  // namespace qvn::net
