/*
 * Decodes a catalogue in one pass: header, build text, entry count, then the entries. The reader
 * remembers a failed check, so the steps run on without testing each result, and the end decides
 * between the whole catalogue and nothing.
 */
#include "strip/catalogue.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "strip/record_fields.h"

namespace qvn::strip::catalogue {
namespace {

constexpr std::size_t kMaxBuildBytes = 32;
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kLeastEntryBytes = 7;
constexpr std::uint8_t kMaxQuality = 8;
constexpr std::uint8_t kAllFlags = 7;

std::string read_text(wire::Reader& in, std::size_t size) {
    const ByteView bytes = in.take(size);
    return {bytes.begin(), bytes.end()};
}

bool is_build(std::string_view build) {
    return !build.empty() && build.size() <= kMaxBuildBytes &&
           std::ranges::all_of(build, [](char c) { return text::is_ascii_digit(c) || c == '.'; });
}

}  // namespace

std::optional<DecodedCatalogue> decode_catalogue(ByteView bytes) {
    wire::Reader in(bytes);
    const auto [at, faction, complete] = wire::read_header(in, TransferKind::Catalogue);
    std::string build = read_text(in, in.u8());
    // A header marked complete is refused here, and so is a build such as "1.2b", which has a
    // letter.
    in.require(!complete && is_build(build));
    std::vector<CatalogueEntry> entries(wire::plausible_count(in, in.u32(), kLeastEntryBytes));

    std::uint64_t key = 0;
    for (CatalogueEntry& entry : entries) {
        // Each key is read relative to the one before, starting from 0, so entries can't be
        // skipped or read out of order.
        entry.key = key = wire::read_key(in, key);
        entry.quality = in.varint<std::uint8_t>(0, kMaxQuality);
        entry.icon = in.varint<std::uint32_t>();
        entry.flags = in.varint<std::uint8_t>(0, kAllFlags);
        entry.name = read_text(in, in.varint(1, kMaxNameBytes));
        in.require(utf8::is_valid(entry.name));
    }
    // A catalogue without entries counts as a failure too.
    if (entries.empty() || !in.finished()) return std::nullopt;
    return DecodedCatalogue{at, faction, std::move(build), std::move(entries)};
}

}  // namespace qvn::strip::catalogue
