/*
 * Walks the nested messages by hand, from the file to a product, to its settings, to the install
 * path. `read_field` takes one field at a time off the front of a view, and `occurrences` uses it
 * to gather the fields of one number at one level. The views point into the caller's bytes until
 * `Product` copies the text, so those bytes must outlive the parse but not its result.
 */
#include "wow/product_db.h"

#include <utility>

#include "base/text.h"
#include "base/utf8.h"

namespace qvn::wow::install {
namespace {

enum class WireType { varint = 0, fixed64 = 1, length_delimited = 2, fixed32 = 5 };

// Nine groups of seven bits hold only 63, so a 64-bit number can need a tenth byte.
constexpr int kMaxVarintBytes = 10;

constexpr std::uint64_t kProductField = 1;      // of the file
constexpr std::uint64_t kCodeField = 2;         // of a product
constexpr std::uint64_t kSettingsField = 3;     // of a product
constexpr std::uint64_t kInstallPathField = 1;  // of its settings

std::optional<std::string_view> take(std::string_view& message, std::uint64_t size) {
    // The size comes from the file and can be any 64-bit number; `substr` throws when its start
    // lies past the end.
    if (size > message.size()) return std::nullopt;
    return std::exchange(message, message.substr(size)).substr(0, size);
}

std::optional<std::uint64_t> take_varint(std::string_view& message) {
    std::uint64_t value = 0;
    for (int index = 0; index < kMaxVarintBytes && !message.empty(); ++index) {
        const auto byte = static_cast<std::uint8_t>(message.front());
        message.remove_prefix(1);
        // The lowest group comes first: the bytes AC 02 give 0x2C + (2 << 7) = 300.
        value |= std::uint64_t{byte & 0x7Fu} << (7 * index);
        if (byte < 0x80) return value;
    }
    return std::nullopt;
}

/// The contents of the length-delimited fields of one number, in order.
std::vector<std::string_view> occurrences(std::string_view message, std::uint64_t number) {
    std::vector<std::string_view> found;
    while (const auto field = read_field(message)) {
        if (field->number == number && field->bytes) found.push_back(*field->bytes);
    }
    return found;
}

/// Empty unless the bytes are UTF-8.
std::string_view as_text(std::string_view bytes) {
    return utf8::is_valid(bytes) ? bytes : std::string_view{};
}

/// A field that comes again replaces what it said before.
Product read_product(std::string_view record) {
    Product product;
    for (const auto code : occurrences(record, kCodeField)) product.code = as_text(code);
    // A later settings message without a path leaves the path from an earlier one in place.
    for (const auto settings : occurrences(record, kSettingsField)) {
        for (const auto path : occurrences(settings, kInstallPathField)) {
            product.install_path = as_text(path);
        }
    }
    return product;
}

bool is_installed_game(const Product& product) {
    return text::ascii_lower(product.code).starts_with("wow") &&
           !text::trim(product.install_path).empty();
}

}  // namespace

std::optional<Field> read_field(std::string_view& message) {
    const auto key = take_varint(message);
    // The low three bits are the wire type and the rest is the number: key 0x1A is field 3,
    // length-delimited. Field number 0 is invalid in the format.
    if (!key || *key >> 3 == 0) return std::nullopt;

    Field field{.number = *key >> 3};
    bool whole = false;
    // A wire type without a case, such as 3 or 4, leaves `whole` false and so ends the message.
    switch (static_cast<WireType>(*key & 7)) {
    case WireType::varint: whole = take_varint(message).has_value(); break;
    case WireType::fixed64: whole = take(message, 8).has_value(); break;
    case WireType::fixed32: whole = take(message, 4).has_value(); break;
    case WireType::length_delimited:
        if (const auto size = take_varint(message)) field.bytes = take(message, *size);
        whole = field.bytes.has_value();
        break;
    }
    return whole ? std::optional(field) : std::nullopt;
}

std::vector<Product> parse_product_db(std::string_view bytes) {
    std::vector<Product> products;
    // Each record is cut out by its stated size, so damage inside one product leaves the next ones
    // readable.
    for (const auto record : occurrences(bytes, kProductField)) {
        Product product = read_product(record);
        if (is_installed_game(product)) products.push_back(std::move(product));
    }
    return products;
}

}  // namespace qvn::wow::install
