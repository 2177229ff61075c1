#pragma once

#include <windows.h>

#include <string>

namespace quillvane::test {

/// Makes one of the registry's roots an empty key of this process's own while it lives, so that
/// tests disturb neither the user's settings nor each other.
class ScratchRegistry {
public:
    explicit ScratchRegistry(HKEY root) : root_(root) {
        static int made = 0;
        const std::wstring name = L"Software\\quillvane-test-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++made);
        HKEY user = nullptr;
        RegOpenCurrentUser(KEY_ALL_ACCESS, &user);
        RegCreateKeyExW(user, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        RegCloseKey(user);
        RegOverridePredefKey(root_, key_);
    }
    ScratchRegistry(const ScratchRegistry&) = delete;

    ~ScratchRegistry() {
        RegOverridePredefKey(root_, nullptr);
        RegDeleteTreeW(key_, nullptr);
        RegDeleteKeyW(key_, L"");
        RegCloseKey(key_);
    }

private:
    HKEY root_;
    HKEY key_ = nullptr;
};

}  // namespace quillvane::test
