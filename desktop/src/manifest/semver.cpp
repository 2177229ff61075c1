#include "manifest/semver.h"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "base/text.h"

namespace quillvane::manifest {
namespace {

namespace text = qvn::text;

bool is_numeric(std::string_view identifier) {
    return std::ranges::all_of(identifier, text::is_ascii_digit);
}

bool is_identifier(std::string_view identifier) {
    return !identifier.empty() && std::ranges::all_of(identifier, [](char c) {
        return text::is_ascii_digit(c) || text::is_ascii_letter(c) || c == '-';
    });
}

/// Outside the build metadata a number has no leading zero, so that it has one spelling.
bool is_ordered_identifier(std::string_view identifier) {
    const bool padded = identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier);
    return is_identifier(identifier) && !padded;
}

/// Moves what follows the first `mark` of `rest` into `suffix`; false unless each of its
/// dot-separated identifiers is `valid`.
bool cut_suffix(std::string_view& rest, char mark, bool (*valid)(std::string_view),
                std::string& suffix) {
    const auto at = rest.find(mark);
    if (at == std::string_view::npos) return true;
    suffix = rest.substr(at + 1);
    rest = rest.substr(0, at);
    return std::ranges::all_of(text::split(suffix, '.'), valid);
}

std::optional<std::uint64_t> parse_number(std::string_view digits) {
    return is_ordered_identifier(digits) ? text::parse_u64(digits) : std::nullopt;
}

/// Numbers come before words, and compare by value however long they are.
std::weak_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const auto rank = [](std::string_view identifier) {
        const bool numeric = is_numeric(identifier);
        return std::tuple(!numeric, numeric ? identifier.size() : 0, identifier);
    };
    return rank(a) <=> rank(b);
}

std::weak_ordering compare_pre_releases(std::string_view a, std::string_view b) {
    // The release itself comes after all of its pre-releases.
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();
    const auto left = text::split(a, '.');
    const auto right = text::split(b, '.');
    return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(),
                                                  right.end(), compare_identifiers);
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    std::string build;
    std::string pre_release;
    if (!cut_suffix(text, '+', is_identifier, build)) return std::nullopt;
    if (!cut_suffix(text, '-', is_ordered_identifier, pre_release)) return std::nullopt;

    const auto numbers = text::split(text, '.');
    if (numbers.size() != 3) return std::nullopt;
    const auto major = parse_number(numbers[0]);
    const auto minor = parse_number(numbers[1]);
    const auto patch = parse_number(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    return SemVer{*major, *minor, *patch, std::move(pre_release), std::move(build)};
}

std::string SemVer::text() const {
    auto text = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre_release.empty()) text += '-' + pre_release;
    if (!build.empty()) text += '+' + build;
    return text;
}

std::weak_ordering precedence(const SemVer& a, const SemVer& b) {
    const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
    if (std::is_neq(order)) return order;
    return compare_pre_releases(a.pre_release, b.pre_release);
}

}  // namespace quillvane::manifest
