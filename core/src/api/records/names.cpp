#include "api/records/names.h"

#include "api/json/read.h"
#include "api/json/write.h"

namespace qvn::json {

using namespace api;
using strip::CatalogueEntry;

// clang-format off
template <>
constexpr auto schema<CatalogueEntry> = tuple(
    &CatalogueEntry::key, &CatalogueEntry::name, &CatalogueEntry::quality, &CatalogueEntry::icon,
    &CatalogueEntry::flags);

template <>
constexpr auto schema<NameBatch> = record(
    "NameBatch",
    required("build", &NameBatch::build),
    required("items", &NameBatch::items));

template <>
constexpr auto schema<SeenAnswer> = record(
    "SeenAnswer",
    defaulted("added", &SeenAnswer::added),
    defaulted("known", &SeenAnswer::known));

template <>
constexpr auto schema<Named> = record(
    "Named",
    optional("n", &Named::n));

template <>
constexpr auto schema<ItemsFile> = record(
    "ItemsFile",
    defaulted("build", &ItemsFile::build),
    defaulted("items", &ItemsFile::items),
    defaulted("variants", &ItemsFile::variants));
// clang-format on

}  // namespace qvn::json

namespace qvn::api {

std::string NameBatch::serialize() const {
    return json::write(*this);
}

Parsed<ItemsFile> parse_items_file(std::string_view body) {
    return json::read<ItemsFile>(body);
}

Parsed<SeenAnswer> client::parse_seen_answer(std::string_view body) {
    return json::read<SeenAnswer>(body);
}

}  // namespace qvn::api
