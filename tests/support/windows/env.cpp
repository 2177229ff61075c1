/*
 * Sets a variable through the wide Windows call, where a null value deletes it.
 */
#include <windows.h>

#include "base/windows/wide.h"
#include "support/support.h"

void qvn::test::set_env(const char* name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(windows::widen(name).c_str(),
                            value ? windows::widen(*value).c_str() : nullptr);
}
