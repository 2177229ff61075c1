#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/error.h"
#include "api/token_store.h"
#include "async/runtime.h"
#include "base/guarded.h"
#include "net/http_client.h"

namespace qvn::api {

inline void PrintTo(const ApiError& error, std::ostream* out) {
    *out << fmt::format("{}", error);
}

}  // namespace qvn::api

namespace qvn::test {

using Json = nlohmann::json;

/// A stand-in price service of this test's own, gone with this object. The test program must run
/// `UNDER ${QVN_WITH_SERVICE}`. sandbox/service/README.md lists the settings and the controls.
class Service {
public:
    explicit Service(const Json& settings = {});
    Service(const Service&) = delete;

    /// Fails the test if the service was sent anything that a correct companion never sends.
    ~Service();

    const std::string& origin() const { return base_.origin; }
    const api::ServiceBase& base() const { return base_; }

    /// Blocks until the control has answered. A refusal ends the test.
    Json control(std::string_view name, const Json& arguments = {});

    /// A new device token that the service accepts.
    std::string mint_token();

    /// For a test that sends such things on purpose.
    void allow_violations() { violations_allowed_ = true; }

private:
    Json control_of(std::string_view origin, std::string_view name, const Json& arguments);

    // Its own, so that controls work whatever the test does to the runtime under test.
    async::Runtime runtime_{1};
    net::HttpClient http_;
    std::string parent_origin_;
    api::ServiceBase base_;
    bool violations_allowed_ = false;
};

/// Tokens in memory.
class MemoryTokenStore final : public api::TokenStore {
public:
    /// From now on saving and deleting fail with exactly this text; none makes them work again.
    void fail_with(std::optional<std::string> text) { state_.lock()->failure = std::move(text); }

    std::optional<std::string> load(const api::ServiceBase& base) override;
    Result<void> save(const api::ServiceBase& base, std::string_view token) override;
    Result<void> remove(const api::ServiceBase& base) override;

private:
    struct State {
        std::map<std::string, std::string> by_host;
        std::optional<std::string> failure;
    };

    Guarded<State> state_;
};

}  // namespace qvn::test
