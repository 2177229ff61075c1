#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prices/market.h"

/// Packs a market's rows into the text pages of docs/link-v1.md.
namespace qvn::prices {

/// A lookup in the game decodes one page, so pages are small; and the writer cuts none.
inline constexpr std::size_t kMaxPageChars = 4096;

struct Pages {
    std::vector<std::uint64_t> keys;  ///< Of each page's first row.
    std::vector<std::string> pages;
    std::size_t rows = 0;
};

/// The rows that have a valid key, by item and then by variant.
Pages paginate(const PricesMarket& market);

}  // namespace qvn::prices
