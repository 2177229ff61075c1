#pragma once

#include <windows.h>

#include <memory>

namespace qvn::windows {

struct CloseKernelHandle {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

/// An owned kernel handle.
using Handle = std::unique_ptr<void, CloseKernelHandle>;

/// Takes over what a Win32 call returned; empty for either of the ways that it reports failure.
inline Handle own(HANDLE handle) {
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace qvn::windows
