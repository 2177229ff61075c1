#pragma once

#include <windows.h>

#include <string>

#include "base/result.h"

namespace qvn::os {

/// One text value in the registry.
struct RegistryValue {
    HKEY root;
    std::wstring key;
    std::wstring name;
    /// `KEY_WOW64_32KEY` for what 32-bit programs wrote.
    REGSAM view = 0;

    /// With its environment variables expanded. A missing key or value is `not_found`.
    Result<std::wstring> read() const;

    /// Creates the key when it is missing.
    Result<void> write(const std::wstring& text) const;

    /// A value that is missing already is fine.
    Result<void> remove() const;
};

}  // namespace qvn::os
