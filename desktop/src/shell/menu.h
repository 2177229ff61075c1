#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quillvane::shell {

struct MenuItem {
    std::string id;
    std::string label;  ///< Shown as it stands: no character has a special meaning.
    bool enabled = true;
    /// Picking an item never changes its tick; only a new menu does.
    bool ticked = false;

    bool operator==(const MenuItem&) const = default;
};

struct Separator {
    bool operator==(const Separator&) const = default;
};

/// Top to bottom.
using Menu = std::vector<std::variant<MenuItem, Separator>>;

}  // namespace quillvane::shell
