#include "net/host.h"

#include <idn2.h>

#include "base/scope_exit.h"

namespace qvn::net {

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    char* ascii = nullptr;
    const ScopeExit release([&] { idn2_free(ascii); });
    if (idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NONTRANSITIONAL) != IDN2_OK) {
        return std::nullopt;
    }
    return ascii;
}

}  // namespace qvn::net
