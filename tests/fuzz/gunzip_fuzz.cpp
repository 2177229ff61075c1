// Any bytes unpack within the cap or fail, and any bytes survive packing.

#include <cstdint>
#include <cstdlib>

#include "api/gzip.h"
#include "base/units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvn::literals;
    using namespace qvn::api::gzip;
    constexpr std::size_t kCap = 100_KiB;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto out = gunzip(bytes, kCap); out && out->capacity() > kCap) std::abort();

    const std::string member = gzip(bytes, 1);
    if (gunzip(member, size) != bytes) std::abort();
    if (size > 0 && gunzip(member, size - 1)) std::abort();
    return 0;
}
