#include "os/windows/com.h"

#include "base/windows/wide.h"
#include "os/com_error.h"

namespace qvn::os::com {

std::unexpected<Error> failure(HRESULT code) {
    return com_error(code, windows::system_message(code));
}

std::unexpected<Error> last_failure() {
    return failure(HRESULT_FROM_WIN32(GetLastError()));
}

Result<void> check(HRESULT code) {
    if (FAILED(code)) return failure(code);
    return {};
}

}  // namespace qvn::os::com
