#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/records/names.h"
#include "base/guarded.h"

namespace qvn::app::catalogue {

struct KnownNames {
    std::string build;  ///< Of the game client that the names belong to.
    std::unordered_map<std::uint64_t, std::string> names;
};

/// The item names that each service host is held to know, so that only new ones are sent: those
/// that it listed, and those uploaded since. Any thread may call it.
class Catalogue {
public:
    /// A copy; none until the host has listed or been sent names.
    std::optional<KnownNames> sent_names(const std::string& host) const;

    void replace(const std::string& host, KnownNames known);

    void mark_sent(const std::string& host, std::span<const strip::CatalogueEntry> items);

private:
    Guarded<std::map<std::string, KnownNames>> hosts_;
};

/// The named entries of the service's list whose keys are item keys.
KnownNames load_items(api::ItemsFile file);

bool name_is_new(const std::optional<KnownNames>& known, const strip::CatalogueEntry& entry);

/// Compares dot-separated numbers from the left. A part that is no number counts as 0.
bool build_is_newer(std::string_view build, std::string_view than);

}  // namespace qvn::app::catalogue
