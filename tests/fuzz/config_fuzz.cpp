#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/utf8.h"
#include "config/toml.h"

using namespace qvn;

/// Any text gives a report or settings, and settings read back unchanged from what is written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!utf8::is_valid(text)) return -1;
    const auto config = from_toml(text);
    if (config && from_toml(to_toml(*config).value()) != config) std::abort();
    return 0;
}
