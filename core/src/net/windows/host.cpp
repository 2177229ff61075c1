#include "net/host.h"

#include <windows.h>

#include <array>

#include "base/windows/wide.h"

namespace qvn::net {

std::optional<std::string> domain_to_ascii(const std::string& domain) {
    constexpr int kLongestDomain = 255;
    const std::wstring wide = windows::widen(domain);
    std::array<wchar_t, kLongestDomain> ascii{};
    const int length =
        IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), ascii.data(), kLongestDomain);
    if (length == 0) return std::nullopt;
    return windows::narrow({ascii.data(), static_cast<std::size_t>(length)});
}

}  // namespace qvn::net
