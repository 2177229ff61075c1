/*
 * Keeps one secret in the Windows Credential Manager as a generic credential. `open` only checks
 * the user name and composes the entry's name; `read`, `write` and `remove` reach the store and
 * find the entry by that same name. Names are widened for the calls, while the secret's bytes are
 * stored unconverted.
 */
#include "api/credential.h"

#include <windows.h>

#include <wincred.h>

#include "base/scope_exit.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "base/windows/wide.h"

namespace qvn::api {
namespace {

/// Windows's limit since version 7; some headers still state the older, smaller one.
constexpr std::size_t kMaxSecretBytes = 2560;

}  // namespace

Result<Credential> Credential::open(const Path&, std::string_view service, std::string_view user) {
    // The limit counts UTF-16 units, so the widened name is measured, not its UTF-8 bytes.
    if (windows::widen(user).size() > CRED_MAX_USERNAME_LENGTH) {
        return fail("the user name is longer than {} characters", CRED_MAX_USERNAME_LENGTH);
    }
    // User `a` and service `b` give the entry `a.b`; another form would leave secrets already
    // stored unfound.
    return Credential(fmt::format("{}.{}", user, service), user);
}

std::optional<std::string> Credential::read() const {
    CREDENTIALW* found = nullptr;
    if (!CredReadW(windows::widen(target_).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
        return std::nullopt;
    }
    const ScopeExit release([found] { CredFree(found); });
    // The blob is counted, not null-terminated, and belongs to `found`, so it is copied out before
    // `release` frees it.
    std::string secret(found->CredentialBlob, found->CredentialBlob + found->CredentialBlobSize);
    if (!utf8::is_valid(secret)) return std::nullopt;
    return secret;
}

Result<void> Credential::write(std::string_view secret) const {
    if (secret.size() > kMaxSecretBytes) {
        return fail("the secret is longer than {} bytes", kMaxSecretBytes);
    }
    std::wstring target = windows::widen(target_);
    std::wstring user = windows::widen(user_);
    // The structure takes non-const pointers, hence these copies, which must live until CredWriteW
    // returns.
    std::string blob(secret);
    CREDENTIALW credential{
        .Type = CRED_TYPE_GENERIC,
        .TargetName = target.data(),
        .CredentialBlobSize = static_cast<DWORD>(blob.size()),
        .CredentialBlob = reinterpret_cast<BYTE*>(blob.data()),
        // The token stands for this device, so it must not roam with the user's profile.
        .Persist = CRED_PERSIST_LOCAL_MACHINE,
        .UserName = user.data(),
    };
    if (!CredWriteW(&credential, 0)) return last_system_error();
    return {};
}

Result<void> Credential::remove() const {
    const std::wstring target = windows::widen(target_);
    if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND) {
        return {};
    }
    return last_system_error();
}

}  // namespace qvn::api
