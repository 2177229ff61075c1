#include "os/com_error.h"

namespace qvn::os {

std::unexpected<Error> com_error(std::uint32_t code, std::string_view message) {
    if (message.empty()) return fail("0x{:08X}", code);
    return fail("{} (0x{:08X})", message, code);
}

}  // namespace qvn::os
