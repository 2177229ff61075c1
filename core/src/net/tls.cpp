#include "net/tls.h"

#include <curl/curl.h>

namespace qvn::net {

Result<void> install_tls_provider() {
    // Never undone: an abandoned name lookup may still run when the program ends.
    static const CURLcode library = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (library != CURLE_OK) return fail("{}", curl_easy_strerror(library));
    return {};
}

}  // namespace qvn::net
