#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "base/result.h"
#include "base/time.h"
#include "manifest/manifest.h"
#include "net/url.h"

/// Finds, verifies and installs new releases of this program. docs/releasing.md has the other side.
namespace quillvane::updater {

/// A release that is newer than the running program.
struct Update {
    std::string version;  ///< As announced, without a leading "v".
    qvn::net::Url url;
    std::string signature;  ///< The Base64 of a minisign signature file.
};

/// An installer whose signature has been verified.
struct Package {
    std::string bytes;
};

struct CheckOptions {
    /// Asked in turn until one answers. They replace those of the manifest, and must be https.
    std::optional<std::vector<qvn::net::Url>> endpoints;
    qvn::Duration timeout{};  ///< For each request, as a whole.
};

/// Every error's text is fit to show to the user. The calls may come from any task.
class Updater {
public:
    virtual ~Updater() = default;

    /// The announced release; none when it is not newer than this program.
    virtual qvn::Task<qvn::Result<std::optional<Update>>> check(CheckOptions options) = 0;

    /// Fetches the package into memory, 16 MiB at most, and yields it only when it was signed with
    /// the manifest's key for the update's version. `timeout` bounds the transfer, and past it a
    /// package goes on while it keeps the client's pace.
    virtual qvn::Task<qvn::Result<Package>> download(Update update, qvn::Duration timeout) = 0;

    /// Writes the installer to a fresh private folder and starts it. Blocks meanwhile.
    ///
    /// After a success the caller must end the process, with exit code 0: the installer waits for
    /// that, replaces the program and starts it again.
    virtual qvn::Result<void> install(const Package& package) = 0;

    /// Removes the folders that earlier installs left, and nothing else: folders of this user's,
    /// named as the install names them, on a system where an installer leaves one. An installer
    /// cannot remove its own folder, since it runs from there. Blocks meanwhile; failures are
    /// logged.
    virtual void remove_old_downloads() = 0;
};

/// The updater of this program, over the real network and the real system. Fails when the
/// manifest's settings for it cannot be read.
qvn::Result<std::unique_ptr<Updater>> build(const manifest::AppManifest& manifest);

}  // namespace quillvane::updater
