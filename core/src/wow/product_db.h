#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Reads `product.db`, the protocol-buffer file in which Battle.net lists what it installed.
namespace qvn::wow::install {

struct Product {
    std::string code;
    std::string install_path;

    bool operator==(const Product&) const = default;
};

/// The World of Warcraft products that name a folder, in the file's order. Damage ends the
/// message in which it lies; what came before it still counts.
std::vector<Product> parse_product_db(std::string_view bytes);

/// One field of a protocol-buffer message.
struct Field {
    std::uint64_t number;
    /// The text or nested message of a length-delimited field; none for the numeric types.
    std::optional<std::string_view> bytes;
};

/// Takes the next field off the front of `message`. None at the end, or when it is malformed.
std::optional<Field> read_field(std::string_view& message);

}  // namespace qvn::wow::install
