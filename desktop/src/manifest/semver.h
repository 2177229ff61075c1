#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillvane::manifest {

/// A semantic version (semver.org, 2.0.0). Two are equal when all five parts are.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    /// As in "1.2.3-rc.1+5f3a"; none for any other text, one with a leading "v" included.
    static std::optional<SemVer> parse(std::string_view text);

    std::string text() const;

    bool operator==(const SemVer&) const = default;
};

/// Which of two releases is the later one. Build metadata has no say in that.
std::weak_ordering precedence(const SemVer& a, const SemVer& b);

}  // namespace quillvane::manifest
