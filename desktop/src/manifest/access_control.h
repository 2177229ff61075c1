#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "manifest/permissions.h"

namespace quillvane::manifest {

/// Ties a command to the pages of one window.
struct Grant {
    std::string window_label;
};

struct ScopeValues {
    std::vector<nlohmann::json> allowed;
    std::vector<nlohmann::json> denied;
};

/// Which pages may call which commands. This program grants nothing: its page talks to the local
/// API alone.
struct CommandGrants {
    using ByCommand = std::map<std::string, std::vector<Grant>, std::less<>>;

    ByCommand allowed;
    ByCommand denied;
    std::map<std::uint64_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues> global_scopes;  ///< By module key.
    /// Whether commands that the application registers itself need a grant too.
    bool check_app_commands = false;
};

struct AccessControl {
    PermissionManifests permission_manifests;
    CommandGrants grants;

    /// Whether a page in that window may call `command`. The error is the answer for the page.
    qvn::Result<void> authorize(std::string_view window_label, std::string_view command) const;
};

}  // namespace quillvane::manifest
