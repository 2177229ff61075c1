/*
 * Declares the updater that finds a release, fetches and verifies its package, and starts the
 * installer. The Update from check goes into download, and the Package from there into install.
 * The members are const, so calls share no state that changes.
 */
#pragma once

#include <functional>

#include "net/http.h"
#include "updater/platform.h"
#include "updater/settings.h"
#include "updater/updater.h"

namespace quillvane::updater {

/// Sends one request.
using Fetch = std::function<qvn::Task<qvn::Result<qvn::net::Response>>(qvn::net::Request)>;

/// The updater, over a network and a system that are handed in.
class SelfUpdater final : public Updater {
public:
    SelfUpdater(Settings settings, Platform platform, Fetch fetch)
        : settings_(std::move(settings)),
          platform_(std::move(platform)),
          fetch_(std::move(fetch)) {}

    qvn::Task<qvn::Result<std::optional<Update>>> check(CheckOptions options) override;
    qvn::Task<qvn::Result<Package>> download(Update update, qvn::Duration timeout) override;
    qvn::Result<void> install(const Package& package) override;
    void remove_old_downloads() override;

private:
    qvn::Task<qvn::Result<std::optional<Update>>> ask(qvn::net::Url endpoint,
                                                      qvn::Duration timeout) const;
    // Checks the signature first, since the version is read from the trusted comment, which means
    // nothing until then.
    qvn::Result<void> verify(const Update& update, std::string_view package) const;
    // When this fails, install removes the folder again.
    qvn::Result<void> write_and_start(const qvn::Path& installer, const Package& package) const;

    const Settings settings_;
    const Platform platform_;
    const Fetch fetch_;
};

}  // namespace quillvane::updater
