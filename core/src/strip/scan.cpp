/*
 * Decodes a browse scan in one pass, leaving failures in the reader until the single check at the
 * end.
 */
#include "strip/scan.h"

#include "strip/record_fields.h"

namespace qvn::strip {
namespace {

// One byte each for the item step, the variant, the price and the quantity.
constexpr std::size_t kLeastItemBytes = 4;

}  // namespace

std::optional<DecodedScan> decode_scan(ByteView bytes) {
    wire::Reader in(bytes);
    const auto [at, faction, complete] = wire::read_header(in, TransferKind::Scan);
    std::vector<ScanItem> items(wire::plausible_count(in, in.u32(), kLeastItemBytes));

    std::uint64_t key = 0;
    // After a failed read the loop runs on over zeros.
    for (ScanItem& item : items) {
        item.key = key = wire::read_key(in, key);
        item.price = in.varint(1, wire::kMaxPrice);
        item.quantity = in.varint<std::uint32_t>(1, wire::kMaxQuantity);
    }
    if (items.empty() || !in.finished()) return std::nullopt;
    return DecodedScan{at, faction, complete, std::move(items)};
}

}  // namespace qvn::strip
