// An address that passes the check is safe, means the same when it is stored and read again, and
// roots every request, whatever the request's segments hold.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "api/service_base.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvn::api::client;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto base = parse_base(text);
    if (!base) return 0;

    const std::string name = base->host.substr(0, base->host.find(':'));
    const bool local = name == "localhost" || name == "127.0.0.1";
    if (base->origin != "https://" + base->host &&
        !(local && base->origin == "http://" + base->host)) {
        std::abort();
    }
    if (base->host.find_first_of("/\\@?# ") != std::string::npos) std::abort();
    if (parse_base(base->origin) != base) std::abort();

    const auto request = qvn::net::Url::parse(url(*base, {"api", text}, text).text());
    if (!request || request->origin() != base->origin || !request->path().starts_with("/api/") ||
        std::ranges::count(request->path(), '/') != 2) {
        std::abort();
    }
    return 0;
}
