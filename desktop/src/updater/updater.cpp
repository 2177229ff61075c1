#include "updater/updater.h"

#include "base/deployment.h"
#include "net/http_client.h"
#include "updater/self_updater.h"

namespace quillvane::updater {
namespace {

namespace net = qvn::net;
using qvn::Result;
using qvn::Task;

// Requests are hours apart, so a client that is kept would only hold stale proxy settings.
Task<Result<net::Response>> fetch_over_https(net::Request request) {
    const auto client = CO_TRY(net::HttpClient::create({
        .user_agent = fmt::format("quillvane-updater/{}", qvn::deployment::kVersion),
        .https_only = true,
    }));
    co_return co_await client.send(std::move(request));
}

}  // namespace

Result<std::unique_ptr<Updater>> build(const manifest::AppManifest& manifest) {
    auto settings = TRY(Settings::read(manifest));
    return std::make_unique<SelfUpdater>(std::move(settings), Platform::native(), fetch_over_https);
}

}  // namespace quillvane::updater
