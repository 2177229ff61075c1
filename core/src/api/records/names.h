#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/parsed.h"
#include "strip/records.h"

/// Item names: those that we send, and those that the service knows.
namespace qvn::api {

struct NameBatch {
    std::string build;  ///< Of the game client that showed the names.
    std::vector<strip::CatalogueEntry> items;

    std::string serialize() const;

    bool operator==(const NameBatch&) const = default;
};

struct SeenAnswer {
    std::uint64_t added = 0;
    std::uint64_t known = 0;

    bool operator==(const SeenAnswer&) const = default;
};

struct Named {
    std::optional<std::string> n;

    bool operator==(const Named&) const = default;
};

/// The maps' keys are meant to be item keys in decimal; the reader does not check that.
struct ItemsFile {
    std::string build;
    std::map<std::string, Named> items;
    std::map<std::string, Named> variants;

    bool operator==(const ItemsFile&) const = default;
};

Parsed<ItemsFile> parse_items_file(std::string_view body);

namespace client {

Parsed<SeenAnswer> parse_seen_answer(std::string_view body);

}  // namespace client
}  // namespace qvn::api
