#include "api/token_store.h"

#include "api/credential.h"

namespace qvn::api {
namespace {

constexpr std::string_view kServiceName = "quillvane";

class CredentialTokenStore final : public TokenStore {
public:
    CredentialTokenStore(Path folder, std::optional<std::string> suffix)
        : folder_(std::move(folder)), suffix_(std::move(suffix)) {}

    std::optional<std::string> load(const ServiceBase& base) override {
        const Result<Credential> credential = entry(base.host);
        return credential ? credential->read() : std::nullopt;
    }

    Result<void> save(const ServiceBase& base, std::string_view token) override {
        const Credential credential = TRY(entry(base.host));
        return context(credential.write(token), "saving the device token failed");
    }

    Result<void> remove(const ServiceBase& base) override {
        const Credential credential = TRY(entry(base.host));
        return context(credential.remove(), "deleting the device token failed");
    }

private:
    Result<Credential> entry(const std::string& host) const {
        const std::string user = suffix_ ? fmt::format("{}#{}", host, *suffix_) : host;
        return context(Credential::open(folder_, kServiceName, user), "credential store ({}/{})",
                       kServiceName, user);
    }

    Path folder_;
    std::optional<std::string> suffix_;
};

}  // namespace

std::shared_ptr<TokenStore> system_token_store(Path config_folder,
                                               std::optional<std::string> suffix) {
    return std::make_shared<CredentialTokenStore>(std::move(config_folder), std::move(suffix));
}

}  // namespace qvn::api
