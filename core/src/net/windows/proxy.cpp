#include "net/proxy.h"

#include <windows.h>

#include <winhttp.h>

#include "base/scope_exit.h"
#include "base/windows/wide.h"

namespace qvn::net {

SystemProxy system_proxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG setting{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&setting)) return {};
    const ScopeExit release([&] {
        GlobalFree(setting.lpszAutoConfigUrl);
        GlobalFree(setting.lpszProxy);
        GlobalFree(setting.lpszProxyBypass);
    });
    const auto text_of = [](const wchar_t* field) { return windows::narrow(field ? field : L""); };
    return {text_of(setting.lpszProxy), text_of(setting.lpszProxyBypass)};
}

}  // namespace qvn::net
