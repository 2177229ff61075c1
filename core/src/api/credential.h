#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/path.h"
#include "base/result.h"

namespace qvn::api {

/// The place of one secret in the platform's store, whether or not a secret is there.
class Credential {
public:
    /// Fails for a user name that the store cannot take. `folder` is where a platform without a
    /// store of its own keeps the secret.
    static Result<Credential> open(const Path& folder, std::string_view service,
                                   std::string_view user);

    /// None when there is no secret, or it cannot be read as text.
    std::optional<std::string> read() const;

    Result<void> write(std::string_view secret) const;

    /// Succeeds when there is no secret, too.
    Result<void> remove() const;

private:
    Credential(std::string target, std::string_view user)
        : target_(std::move(target)), user_(user) {}

    std::string target_;  ///< What the platform finds it by.
    std::string user_;
};

}  // namespace qvn::api
