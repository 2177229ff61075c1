#pragma once

#include <windows.h>

#include <wrl/client.h>

#include "base/result.h"

/// COM calls as `Result`s, whose errors read as `com_error` writes them.
namespace qvn::os::com {

template <class Interface>
using Ptr = Microsoft::WRL::ComPtr<Interface>;

/// The failure that `code` stands for, with the system's text for it.
std::unexpected<Error> failure(HRESULT code);

/// The failure of the Win32 call that has just failed on this thread.
std::unexpected<Error> last_failure();

Result<void> check(HRESULT code);

/// The object that `call` hands back through its one argument. Success without one is a failure.
template <class Interface, class Call>
Result<Ptr<Interface>> obtain(Call call) {
    Ptr<Interface> object;
    TRY(check(call(object.GetAddressOf())));
    if (!object) return failure(E_POINTER);
    return object;
}

template <class Interface>
Result<Ptr<Interface>> query(IUnknown& object) {
    return obtain<Interface>(
        [&](Interface** found) { return object.QueryInterface(IID_PPV_ARGS(found)); });
}

}  // namespace qvn::os::com
