/*
 * Reads any bytes as a product database and aborts on a path that is not UTF-8, on more candidate
 * roots than records, or when half the bytes yield something other than the first records.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/utf8.h"
#include "wow/install.h"
#include "wow/product_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvn::wow::install;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto products = parse_product_db(bytes);
    for (const Product& product : products) {
        if (!qvn::utf8::is_valid(product.install_path)) std::abort();
    }

    // A file that is cut short yields the records before the cut, and no others.
    const auto fewer = parse_product_db(bytes.substr(0, size / 2));
    // The comparison stops at the shorter list, so extra records in `fewer` fail too.
    if (std::ranges::mismatch(fewer, products).in1 != fewer.end()) std::abort();

    if (candidate_roots({.product_db = std::string(bytes)}).size() > products.size()) std::abort();
    return 0;
}
