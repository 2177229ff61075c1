/*
 * Works out which item names a service host still lacks. `load_items` turns a service's list into
 * a `KnownNames` that `replace` can store, `mark_sent` adds uploads to it, and `name_is_new`
 * checks an entry against a copy such as `sent_names` gives.
 */
#include "app/catalogue/catalogue.h"

#include "base/text.h"
#include "strip/item_key.h"

namespace qvn::app::catalogue {
namespace {

std::vector<std::uint64_t> build_numbers(std::string_view build) {
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : text::split(build, '.')) {
        numbers.push_back(text::parse_u64(part).value_or(0));
    }
    return numbers;
}

}  // namespace

std::optional<KnownNames> Catalogue::sent_names(const std::string& host) const {
    const auto hosts = hosts_.lock();
    const auto found = hosts->find(host);
    return found == hosts->end() ? std::nullopt : std::optional(found->second);
}

void Catalogue::replace(const std::string& host, KnownNames known) {
    hosts_.lock()->insert_or_assign(host, std::move(known));
}

void Catalogue::mark_sent(const std::string& host, std::span<const strip::CatalogueEntry> items) {
    const auto hosts = hosts_.lock();
    // A host seen for the first time gets its entry here, with an empty build.
    KnownNames& known = (*hosts)[host];
    for (const strip::CatalogueEntry& item : items) known.names[item.key] = item.name;
}

KnownNames load_items(api::ItemsFile file) {
    KnownNames known{.build = std::move(file.build)};
    // Variants come second and share the map, so a variant's name wins over an item's under the
    // same key.
    for (auto* list : {&file.items, &file.variants}) {
        for (auto& [key_text, named] : *list) {
            const auto key = text::parse_u64(key_text);
            if (key && named.n && strip::item_key::is_valid(*key)) {
                known.names[*key] = *std::move(named.n);
            }
        }
    }
    return known;
}

bool name_is_new(const std::optional<KnownNames>& known, const strip::CatalogueEntry& entry) {
    if (!known) return true;
    const auto held = known->names.find(entry.key);
    return held == known->names.end() || held->second != entry.name;
}

bool build_is_newer(std::string_view build, std::string_view than) {
    // Compared as numbers, 1.15.10 is newer than 1.15.9, which text order would reverse. A longer
    // build beats its own prefix, so 1.15.0 is newer than 1.15.
    return build_numbers(build) > build_numbers(than);
}

}  // namespace qvn::app::catalogue
