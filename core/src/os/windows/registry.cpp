#include "os/windows/registry.h"

#include <memory>
#include <type_traits>

#include "base/system_error.h"

namespace qvn::os {
namespace {

struct CloseKey {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, CloseKey>;

Result<void> checked(LSTATUS status) {
    if (status != ERROR_SUCCESS) return std::unexpected(system_error(status));
    return {};
}

Result<Key> open_key(const RegistryValue& value, REGSAM access) {
    HKEY key = nullptr;
    TRY(checked(RegOpenKeyExW(value.root, value.key.c_str(), 0, access | value.view, &key)));
    return Key(key);
}

}  // namespace

Result<std::wstring> RegistryValue::read() const {
    const Key opened = TRY(open_key(*this, KEY_QUERY_VALUE));
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        auto bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(opened.get(), nullptr, name.c_str(), RRF_RT_REG_SZ,
                                            nullptr, text.data(), &bytes);
        if (status != ERROR_MORE_DATA) {
            TRY(checked(status));
            return std::wstring(text.c_str());
        }
        text.resize(bytes / sizeof(wchar_t) + 1);
    }
}

Result<void> RegistryValue::write(const std::wstring& text) const {
    HKEY created = nullptr;
    TRY(checked(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                &created, nullptr)));
    const Key opened(created);
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return checked(
        RegSetKeyValueW(opened.get(), nullptr, name.c_str(), REG_SZ, text.c_str(), bytes));
}

Result<void> RegistryValue::remove() const {
    const auto remove_value = [this]() -> Result<void> {
        const Key opened = TRY(open_key(*this, KEY_SET_VALUE));
        return checked(RegDeleteValueW(opened.get(), name.c_str()));
    };
    auto removed = remove_value();
    if (!removed && removed.error().not_found()) return {};
    return removed;
}

}  // namespace qvn::os
