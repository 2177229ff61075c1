/*
 * Looks a key up in the sorted block first and in the tree of added keys second, and merges the
 * two for an ordered walk.
 */
#include "prices/rows.h"

namespace qvn::prices {

const PriceRow* PriceRows::find(std::uint64_t key) const {
    const auto row = std::ranges::lower_bound(block_, key, {}, &PriceRow::key);
    if (row != block_.end() && row->key == key) return &*row;
    const auto added = added_.find(key);
    return added == added_.end() ? nullptr : &added->second;
}

PriceRow& PriceRows::operator[](std::uint64_t key) {
    // A row is added only when both places lack the key, so no key is ever held twice.
    if (const PriceRow* row = find(key)) return const_cast<PriceRow&>(*row);
    return added_[key] = {.key = key};
}

std::vector<const PriceRow*> PriceRows::ascending() const {
    std::vector<const PriceRow*> rows;
    rows.reserve(size());
    auto added = added_.begin();
    for (const PriceRow& row : block_) {
        // With 10 and 30 in the block and 20 and 40 added, the walk gives 10, 20, 30, 40.
        for (; added != added_.end() && added->first < row.key; ++added) {
            rows.push_back(&added->second);
        }
        rows.push_back(&row);
    }
    for (; added != added_.end(); ++added) rows.push_back(&added->second);
    return rows;
}

}  // namespace qvn::prices
