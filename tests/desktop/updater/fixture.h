/*
 * Runs the updater without a network: announce writes the manifest's text, and the fixture serves
 * it from a table through a fake fetch. Each check or download builds a new updater from the
 * fields as they stand, so a test changes those first.
 */
#pragma once

#include <map>

#include "async/runtime.h"
#include "support/support.h"
#include "updater/self_updater.h"

namespace quillvane::updater {

inline constexpr std::string_view kEndpoint = "https://updates.test/latest.json";
inline constexpr std::string_view kPackageUrl = "https://cdn.test/setup.exe";

inline qvn::net::Url url(std::string_view text) {
    return qvn::test::must(qvn::net::Url::parse(text));
}

inline std::string announce(std::string_view version, std::string_view address = kPackageUrl,
                            std::string_view signature = "c2ln") {
    const nlohmann::json package = {{"url", address}, {"signature", signature}};
    return nlohmann::json{{"version", version}, {"platforms", {{"windows-x86_64", package}}}}
        .dump();
}

/// An updater with the program's own settings at version 0.1.10, over a web that is a table unless
/// a test hands it a network.
class UpdaterFixture : public testing::Test {
protected:
    UpdaterFixture() {
        settings.running_version = {0, 1, 10};
        settings.endpoints = {url(kEndpoint)};
    }

    SelfUpdater updater() {
        // A network from the test replaces the table entirely, and `requests` then stays empty.
        return {settings, platform,
                network ? network : Fetch(std::bind_front(&UpdaterFixture::answer, this))};
    }

    qvn::Result<std::optional<Update>> check(CheckOptions options = {}) {
        // The temporary updater lives until the end of this statement, so it outlasts the task
        // that block_on waits for.
        return runtime_.block_on(updater().check(std::move(options)));
    }

    qvn::Result<Package> download(const Update& update, qvn::Duration timeout = {}) {
        return runtime_.block_on(updater().download(update, timeout));
    }

    Settings settings =
        qvn::test::must(Settings::read(manifest::context(manifest::FrontendAssets::embedded())));
    Platform platform{.key = "windows-x86_64"};
    // The keys are views, so their text must outlive the calls, as the constants above do.
    std::map<std::string_view, qvn::Result<std::string>> web;
    std::vector<qvn::net::Request> requests;
    Fetch network;

private:
    qvn::Task<qvn::Result<qvn::net::Response>> answer(qvn::net::Request request) {
        requests.push_back(request);
        const auto found = web.find(request.url.text());
        if (found == web.end()) co_return qvn::net::Response{.status = 404};
        // An entry that holds an error passes it on in the body, still under status 200, whereas
        // an address without an entry gets 404.
        co_return qvn::net::Response{.status = 200, .body = found->second};
    }

    qvn::async::Runtime runtime_{1};
};

}  // namespace quillvane::updater
