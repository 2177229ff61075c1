#include "net/transport.h"

#include <algorithm>

#include "net/proxy.h"
#include "net/socket.h"

namespace qvn::net {
namespace {

int prepare_socket(void* /*unused*/, curl_socket_t socket, curlsocktype /*purpose*/) {
    keep_from_children(socket);
    // A websocket only listens, and would never learn of a connection that the network has lost.
    keep_alive(socket);
    return CURL_SOCKOPT_OK;
}

}  // namespace

Result<void> Transport::aim(CurlJob& job, const Url& url) const {
    if (url.scheme() != "https" && (url.scheme() != "http" || options_.https_only)) {
        return fail("the scheme {} is not allowed", url.scheme());
    }
    job.set(CURLOPT_URL, url.text().c_str());
    job.set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    job.set(CURLOPT_CONNECTTIMEOUT_MS, curl_millis(options_.connect_timeout));
    job.set(CURLOPT_SOCKOPTFUNCTION, prepare_socket);
    job.set(CURLOPT_NOSIGNAL, 1L);
    // Otherwise giving up on a transfer waits for its name lookup, and holds up all the others.
    job.set(CURLOPT_QUICK_EXIT, 1L);

    job.set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2});
    // Schannel would refuse a good certificate whose revocation list it cannot reach.
    job.set(CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_REVOKE_BEST_EFFORT});
    if (options_.ca_file) job.set(CURLOPT_CAINFO, path_text(*options_.ca_file).c_str());

    if (const auto proxy = choose_proxy(url, system_proxy())) {
        job.set(CURLOPT_PROXY, proxy->c_str());
    }
    job.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    return {};
}

long curl_millis(Duration limit) {
    return static_cast<long>(std::max(std::chrono::ceil<Millis>(limit), 1ms).count());
}

}  // namespace qvn::net
