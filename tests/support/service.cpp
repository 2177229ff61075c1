/*
 * Gives a test its own service, started and stopped by a parent process whose origin comes from
 * the environment. Every control, to the parent or to the new service, is a JSON POST made by
 * control_of, which blocks on the private runtime. The token store keeps its map and its simulated
 * failure under one lock.
 */
#include "support/service.h"

#include <stdexcept>

#include "os/process.h"
#include "support/support.h"

namespace qvn::test {
namespace {

std::string parent_origin() {
    if (auto origin = os::env_text("QVN_TEST_SERVICE")) return std::move(*origin);
    throw std::runtime_error("run this program under `node tests/support/with-service.mjs`");
}

}  // namespace

Service::Service(const Json& settings)
    : http_(must(net::HttpClient::create({.user_agent = "quillvane-tests"}))),
      parent_origin_(parent_origin()) {
    // The parent answers with the origin of the new service. Until base_ is set from it, origin()
    // and control() have nothing to address.
    const Json started = control_of(parent_origin_, "start", settings);
    base_ = must(api::client::parse_base(started.at("origin").get<std::string>()));
}

Service::~Service() {
    // An exception leaving a destructor would end the whole program, so a failed control becomes a
    // test failure instead. Violations are asked for first, while the service still runs.
    EXPECT_NO_THROW({
        if (!violations_allowed_) EXPECT_EQ(control("violations").dump(), "[]");
        control_of(parent_origin_, "stop", {{"origin", origin()}});
    });
}

Json Service::control(std::string_view name, const Json& arguments) {
    return control_of(origin(), name, arguments);
}

std::string Service::mint_token() {
    return control("mint-token").at("token");
}

Json Service::control_of(std::string_view origin, std::string_view name, const Json& arguments) {
    net::Request request{.method = "POST",
                         .url = must(net::Url::parse(fmt::format("{}/_control/{}", origin, name))),
                         .body = arguments.dump(),
                         .body_cap = 256_MiB};
    net::Response response = must(runtime_.block_on(http_.send(std::move(request))));
    // The body is taken before the status is checked, so that a refusal's text reaches the
    // exception.
    const std::string body = must(std::move(response.body));
    if (response.status != 200) throw std::runtime_error(fmt::format("{}: {}", name, body));
    return Json::parse(body);
}

std::optional<std::string> MemoryTokenStore::load(const api::ServiceBase& base) {
    const auto state = state_.lock();
    const auto found = state->by_host.find(base.host);
    if (found == state->by_host.end()) return std::nullopt;
    return found->second;
}

Result<void> MemoryTokenStore::save(const api::ServiceBase& base, std::string_view token) {
    const auto state = state_.lock();
    // Checked before the map is touched, so a simulated failure leaves the stored tokens as they
    // were; load ignores it.
    if (state->failure) return fail("{}", *state->failure);
    state->by_host[base.host] = token;
    return {};
}

Result<void> MemoryTokenStore::remove(const api::ServiceBase& base) {
    const auto state = state_.lock();
    if (state->failure) return fail("{}", *state->failure);
    // Removing a host that has no token also succeeds.
    state->by_host.erase(base.host);
    return {};
}

}  // namespace qvn::test
