#include "updater/self_updater.h"

#include "base/fs.h"
#include "base/log.h"
#include "updater/announcement.h"
#include "updater/minisign.h"
#include "updater/versions.h"

namespace quillvane::updater {
namespace {

using namespace qvn::literals;
namespace fs = qvn::fs;
namespace net = qvn::net;
using qvn::Result;
using qvn::Task;

constexpr qvn::Logger kLog{"quillvane::updates"};

/// Of the private folder that each install writes its installer to.
constexpr std::string_view kDownloadPrefix = "quillvane-update-";

/// The installer is about 1.6 MB, so this leaves it room to grow many times over. A body that
/// keeps the client's pace goes on past the timeout, so without a bound a host that never stopped
/// sending would hold the install, and memory, for ever.
constexpr std::size_t kPackageCap = 16_MiB;

Result<void> require_https(const net::Url& url) {
    if (url.scheme() == "https") return {};
    return qvn::fail("updates come over https only, not from {}", url);
}

net::Request get(net::Url url, std::string_view accept, qvn::Duration timeout) {
    return {.url = std::move(url),
            .headers = {{"Accept", std::string(accept)}},
            .skip_error_body = true,
            .timeout = timeout};
}

}  // namespace

Task<Result<std::optional<Update>>> SelfUpdater::check(CheckOptions options) {
    const auto endpoints = options.endpoints.value_or(settings_.endpoints);
    for (const auto& endpoint : endpoints) CO_TRY(require_https(endpoint));

    Result<std::optional<Update>> answer = qvn::fail("there is no update endpoint");
    for (const auto& endpoint : endpoints) {
        answer = co_await ask(endpoint, options.timeout);
        if (answer) break;
    }
    co_return answer;
}

Task<Result<std::optional<Update>>> SelfUpdater::ask(net::Url endpoint,
                                                     qvn::Duration timeout) const {
    auto response = CO_TRY(co_await fetch_(get(std::move(endpoint), "application/json", timeout)));
    if (!net::is_success(response.status)) {
        co_return qvn::fail("the update endpoint answered {}", net::status_text(response.status));
    }
    const auto announcement = CO_TRY(std::move(response.body));
    auto update = CO_TRY(find_update(announcement, settings_.running_version, platform_.key));
    if (update) CO_TRY(require_https(update->url));
    co_return update;
}

Task<Result<Package>> SelfUpdater::download(Update update, qvn::Duration timeout) {
    auto request = get(update.url, "application/octet-stream", timeout);
    request.body_cap = kPackageCap;
    auto response = CO_TRY(co_await fetch_(std::move(request)));
    if (!net::is_success(response.status)) {
        co_return qvn::fail("`Download request failed with status: {}`",
                            net::status_text(response.status));
    }
    if (!response.body && response.body.error().code == std::errc::message_size) {
        co_return qvn::fail(
            "the update is larger than {} MiB, far more than this program's installer",
            kPackageCap / 1_MiB);
    }
    auto bytes = CO_TRY(std::move(response.body));
    CO_TRY(verify(update, bytes));
    co_return Package{std::move(bytes)};
}

Result<void> SelfUpdater::verify(const Update& update, std::string_view package) const {
    const auto key = TRY(minisign::PublicKey::decode(settings_.public_key));
    const auto trusted_comment = TRY(key.verify(package, update.signature));
    return check_signed_version(trusted_comment, update.version, settings_.require_signed_version);
}

Result<void> SelfUpdater::install(const Package& package) {
    // In a shared folder, someone else could swap the file or plant a DLL beside it.
    const auto folder = TRY(qvn::context(fs::create_private_folder(kDownloadPrefix),
                                         "creating a folder for the installer"));
    auto started = write_and_start(folder / "quillvane-setup.exe", package);
    if (!started) std::ignore = fs::remove_tree(folder);
    return started;
}

void SelfUpdater::remove_old_downloads() {
    if (!platform_.leaves_installers) return;
    const qvn::Path temporary = fs::temporary_folder();
    for (const qvn::Path& name : fs::list(temporary).value_or(std::vector<qvn::Path>())) {
        if (!fs::is_private_folder_name(name, kDownloadPrefix)) continue;
        // A link of such a name, a file, or another user's folder is left alone.
        const qvn::Path folder = temporary / name;
        if (const auto removed = fs::remove_own_folder(folder); !removed) {
            kLog.info("couldn't remove {}: {}", folder, removed.error());
        }
    }
}

Result<void> SelfUpdater::write_and_start(const qvn::Path& installer,
                                          const Package& package) const {
    TRY(qvn::context(fs::write_file(installer, package.bytes), "writing the installer"));
    return qvn::context(platform_.start_installer(installer, settings_.install_mode),
                        "starting the installer");
}

}  // namespace quillvane::updater
