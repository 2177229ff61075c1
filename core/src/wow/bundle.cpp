/*
 * Sorts the embedded addon files by name, derives an id from that sorted list and reads fields out
 * of the addon's table of contents. Both the constructor and the id sort first, so neither depends
 * on the order in which the files were embedded.
 */
#include "wow/bundle.h"

#include <algorithm>
#include <cstdint>

#include "base/digest.h"
#include "base/text.h"
#include "base/utf8.h"

namespace qvn::wow::addon {

extern const EmbeddedFiles kAddonFiles;

namespace {

constexpr std::size_t kIdBytes = 6;

std::vector<EmbeddedFile> sorted_by_name(EmbeddedFiles files) {
    std::vector<EmbeddedFile> sorted(files.begin(), files.end());
    std::ranges::sort(sorted, {}, &EmbeddedFile::name);
    return sorted;
}

void append_little_endian(std::string& out, std::uint64_t number) {
    for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>(number >> shift);
}

/// Takes `word`, and the white space behind it, off the front of `line`.
bool skip(std::string_view& line, std::string_view word) {
    if (!line.starts_with(word)) return false;
    line = text::trim(line.substr(word.size()));
    return true;
}

}  // namespace

// `files` is declared before `id`, so it is already filled when `bundle_id` reads it.
Bundle::Bundle(EmbeddedFiles unsorted) : files(sorted_by_name(unsorted)), id(bundle_id(files)) {}

const Bundle& bundle() {
    // Never destroyed: an install that outlives the shutdown may still read it.
    static const auto& carried = *new Bundle(kAddonFiles);
    return carried;
}

std::string bundle_id(EmbeddedFiles files) {
    std::string listing;
    for (const auto& [name, content] : sorted_by_name(files)) {
        listing.append(name).push_back('\0');
        // The length marks where a content ends, since a content may itself hold zero bytes.
        // Without it, two different sets of files could give the same listing.
        append_little_endian(listing, content.size());
        listing.append(1, '\0').append(content);
    }
    const auto digest = sha256(listing);
    return text::hex(std::span(digest).first(kIdBytes));
}

std::optional<std::string> bundle_version(const Bundle& bundle) {
    const auto toc = std::ranges::find(bundle.files, kTocName, &EmbeddedFile::name);
    if (toc == bundle.files.end()) return std::nullopt;
    return toc_field(utf8::lossy(toc->content), "Version");
}

std::optional<std::string> toc_field(std::string_view toc, std::string_view key) {
    for (std::string_view line : text::split(toc, '\n')) {
        line = text::trim(line);
        // For "## Version: 1.2" the three skips leave "Version: 1.2", ": 1.2" and "1.2". A longer
        // key that merely begins with `key` fails at the colon, and an empty value lets the search
        // go on.
        if (skip(line, "##") && skip(line, key) && skip(line, ":") && !line.empty()) {
            return std::string(line);
        }
    }
    return std::nullopt;
}

}  // namespace qvn::wow::addon
