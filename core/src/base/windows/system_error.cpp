/*
 * Turns Win32 error codes into `Error` values with the system's own text. `last_system_error`
 * reads the thread's last error, so it must run before another system call can overwrite it.
 */
#include "base/system_error.h"

#include <windows.h>

#include <array>

#include "base/text.h"
#include "base/windows/wide.h"

namespace qvn {

std::string windows::system_message(unsigned long code) {
    // The narrow form, which std::system_category uses, answers in the ANSI code page.
    std::array<wchar_t, 1024> buffer{};
    // Some system messages hold inserts such as %1, and no arguments are passed to fill them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer.data(), buffer.size(), nullptr);
    // Trimming takes off the line break that ends system messages. A code without a message has
    // length 0 and gives an empty text.
    return std::string(text::trim(narrow({buffer.data(), length})));
}

Error system_error(int code) {
    // Both codes become the one that `Error::not_found` compares with.
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return {fmt::format("{} (os error {})", windows::system_message(code), code),
            missing ? std::make_error_code(std::errc::no_such_file_or_directory)
                    : std::error_code(code, std::system_category())};
}

std::unexpected<Error> last_system_error() {
    return std::unexpected(system_error(static_cast<int>(GetLastError())));
}

}  // namespace qvn
