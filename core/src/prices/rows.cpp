#include "prices/rows.h"

#include <utility>

namespace qvn::prices {

PriceRows::PriceRows(const std::vector<PriceRow>& rows) {
    std::vector<std::pair<std::uint64_t, const PriceRow*>> order;
    order.reserve(rows.size());
    for (const PriceRow& row : rows) order.emplace_back(row.key, &row);
    std::ranges::sort(order);

    block_.reserve(rows.size());
    for (const auto& [key, row] : order) {
        if (!block_.empty() && block_.back().key == key) block_.pop_back();
        block_.push_back(*row);
    }
}

const PriceRow* PriceRows::find(std::uint64_t key) const {
    const auto row = std::ranges::lower_bound(block_, key, {}, &PriceRow::key);
    if (row != block_.end() && row->key == key) return &*row;
    const auto added = added_.find(key);
    return added == added_.end() ? nullptr : &added->second;
}

PriceRow* PriceRows::find(std::uint64_t key) {
    return const_cast<PriceRow*>(std::as_const(*this).find(key));
}

PriceRow& PriceRows::operator[](std::uint64_t key) {
    if (PriceRow* row = find(key)) return *row;
    return added_[key] = {.key = key};
}

std::vector<const PriceRow*> PriceRows::ascending() const {
    std::vector<const PriceRow*> rows;
    rows.reserve(size());
    auto added = added_.begin();
    for (const PriceRow& row : block_) {
        for (; added != added_.end() && added->first < row.key; ++added) {
            rows.push_back(&added->second);
        }
        rows.push_back(&row);
    }
    for (; added != added_.end(); ++added) rows.push_back(&added->second);
    return rows;
}

}  // namespace qvn::prices
