#include "manifest/access_control.h"

#include <algorithm>

namespace quillvane::manifest {

qvn::Result<void> AccessControl::authorize(std::string_view window_label,
                                           std::string_view command) const {
    const auto listed_in = [&](const CommandGrants::ByCommand& table) {
        const auto found = table.find(command);
        return found != table.end() && std::ranges::any_of(found->second, [&](const Grant& grant) {
                   return grant.window_label == window_label;
               });
    };
    if (listed_in(grants.allowed) && !listed_in(grants.denied)) return {};
    return qvn::fail("Command {} not allowed by ACL", command);
}

}  // namespace quillvane::manifest
