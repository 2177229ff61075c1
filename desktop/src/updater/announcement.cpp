/*
 * Turns the text of an update manifest into an Update, into none, or into an error. The JSON is
 * read through the schemas below, then the version is compared, and only then are the platform's
 * package and URL looked at. A release that isn't newer therefore yields none even when it lacks a
 * package for the platform.
 */
#include "updater/announcement.h"

#include <map>

#include "api/json/read.h"
#include "base/text.h"
#include "updater/versions.h"

namespace quillvane::updater {
namespace {

struct Download {
    std::string url;
    std::string signature;
};

struct Announcement {
    std::string version;
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, Download, std::less<>> platforms;
};

}  // namespace
}  // namespace quillvane::updater

namespace qvn {

using quillvane::updater::Announcement;
using quillvane::updater::Download;

// clang-format off
template <>
constexpr auto json::schema<Download> = json::record("Download",
    json::required("url", &Download::url),
    json::required("signature", &Download::signature));

template <>
constexpr auto json::schema<Announcement> = json::record("Announcement",
    json::required("version", &Announcement::version),
    json::required("platforms", &Announcement::platforms));
// clang-format on

}  // namespace qvn

namespace quillvane::updater {
namespace {

constexpr std::string_view kMalformed = "the update manifest is malformed";

}  // namespace

qvn::Result<std::optional<Update>> find_update(std::string_view announcement,
                                               const manifest::SemVer& running,
                                               std::string_view platform) {
    const auto release = qvn::json::read<Announcement>(announcement);
    if (!release) return qvn::fail("{}: {}", kMalformed, release.error());

    const auto version = parse_tag(release->version);
    if (!version) {
        return qvn::fail("{}: {} is not a version", kMalformed,
                         qvn::text::quoted(release->version));
    }
    // With 1.4.0 running, an announced v1.4.0 or 1.3.9 ends here.
    if (std::is_lteq(precedence(*version, running))) return std::nullopt;

    const auto found = release->platforms.find(platform);
    if (found == release->platforms.end()) {
        return qvn::fail("version {} has no package for {}", version->text(), platform);
    }
    const auto& [address, signature] = found->second;
    auto url =
        TRY(qvn::context(qvn::net::Url::parse(address), "{}: the package's URL", kMalformed));
    // The version is written from its parsed form, so "v1.5.0" becomes "1.5.0". The signature is
    // passed on unchecked; it can be verified only against the downloaded package.
    return Update{version->text(), std::move(url), signature};
}

}  // namespace quillvane::updater
