#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/service_base.h"
#include "base/path.h"
#include "base/result.h"

namespace qvn::api {

/// Keeps one device token for each service host. Any thread may call it; each call blocks briefly.
/// No error text holds a token.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    /// None when there is no token, and also when the store cannot be read.
    virtual std::optional<std::string> load(const ServiceBase& base) = 0;

    /// Replaces any earlier token of that host.
    virtual Result<void> save(const ServiceBase& base, std::string_view token) = 0;

    /// A token that is not there counts as deleted.
    virtual Result<void> remove(const ServiceBase& base) = 0;
};

/// The system's store: the Credential Manager on Windows, and elsewhere files in `config_folder`
/// that only their owner can read. A `suffix`, the install key, keeps installations apart.
std::shared_ptr<TokenStore> system_token_store(Path config_folder,
                                               std::optional<std::string> suffix);

}  // namespace qvn::api
