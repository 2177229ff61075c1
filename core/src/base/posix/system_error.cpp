/*
 * Builds errors from `errno` codes; call `last_system_error` before anything else can change
 * `errno`.
 */
#include "base/system_error.h"

#include <cerrno>

namespace qvn {

Error system_error(int code) {
    const std::error_code error(code, std::generic_category());
    return {fmt::format("{} (os error {})", error.message(), code), error};
}

std::unexpected<Error> last_system_error() {
    return std::unexpected(system_error(errno));
}

}  // namespace qvn
