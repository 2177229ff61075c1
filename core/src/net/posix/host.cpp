#include "net/host.h"

#include <algorithm>
#include <array>

#include <idn2.h>

#include "base/scope_exit.h"

namespace qvn::net {
namespace {

/// ß, final sigma and the two joiners: the characters that transitional processing maps away.
constexpr std::array<std::string_view, 4> kDeviations = {"\u00DF", "\u03C2", "\u200C", "\u200D"};

struct Conversion {
    int outcome = IDN2_OK;
    std::optional<std::string> ascii;
};

Conversion convert(const std::string& domain, int flags) {
    char* ascii = nullptr;
    const ScopeExit release([&] { idn2_free(ascii); });
    const int outcome = idn2_to_ascii_8z(domain.c_str(), &ascii, flags);
    if (outcome != IDN2_OK) return {outcome, std::nullopt};
    return {outcome, ascii};
}

}  // namespace

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    Conversion conversion = convert(domain, IDN2_NONTRANSITIONAL);
    // The library judges characters by IDNA2008, which refuses symbols such as U+2603 that UTS #46,
    // and so every browser, allows. Its transitional processing judges them by the UTS #46 table,
    // and maps all but the deviations as the non-transitional processing does.
    const bool deviates = std::ranges::any_of(
        kDeviations, [&](std::string_view deviation) { return domain.contains(deviation); });
    if (conversion.outcome == IDN2_DISALLOWED && !deviates) {
        conversion = convert(domain, IDN2_TRANSITIONAL);
    }
    return conversion.ascii;
}

}  // namespace qvn::net
