#include "shell/webview2_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/text.h"

namespace quillvane::shell::webview2 {
namespace {

using qvn::Path;

using Version = std::vector<std::uint64_t>;

/// A version folder is named as in "120.0.2210.91"; the runtime keeps other folders beside them.
std::optional<Version> version_of(const Path& name) {
    Version version;
    for (const std::string_view part : qvn::text::split(qvn::path_text(name), '.')) {
        // Not "+1", which the number's parser would take.
        const bool digits = !part.empty() && qvn::text::is_ascii_digit(part.front());
        const auto number = digits ? qvn::text::parse_u64(part) : std::nullopt;
        if (!number) return std::nullopt;
        version.push_back(*number);
    }
    return version;
}

Path library_in(const Path& version_folder) {
    return version_folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}

using Places = std::vector<qvn::Result<Path>>;

void add_versions(Places& places, const Path& folder, const std::vector<Path>& names) {
    std::vector<std::pair<Version, Path>> versions;
    for (const Path& name : names) {
        if (auto version = version_of(name)) versions.emplace_back(std::move(*version), name);
    }
    if (versions.empty()) places.push_back(qvn::fail("{} holds no version of the runtime", folder));
    std::ranges::sort(versions, std::ranges::greater(), &std::pair<Version, Path>::first);
    for (const auto& [version, name] : versions) places.push_back(library_in(folder / name));
}

}  // namespace

Places plan_search(const Installs& installs) {
    Places places;
    for (const auto& registered : installs.registered) {
        if (!registered) {
            places.push_back(registered);
        } else if (!registered->is_absolute()) {
            places.push_back(qvn::fail("{}: not an absolute path", *registered));
        } else {
            places.push_back(library_in(*registered));
        }
    }
    for (const auto& [folder, names] : installs.standard) {
        // As from a variable that is empty or relative.
        if (!folder.is_absolute()) {
            places.push_back(qvn::fail("{}: not an absolute path", folder));
        } else if (names) {
            add_versions(places, folder, *names);
        } else {
            places.push_back(std::unexpected(names.error().context("{}", folder)));
        }
    }
    return places;
}

}  // namespace quillvane::shell::webview2
