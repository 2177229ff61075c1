#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillvane::manifest {

/// A name under which commands are allowed or denied, as in "allow-is-enabled".
struct Permission {
    std::string id;
    std::optional<std::uint64_t> version;
    std::optional<std::string> description;
    std::vector<std::string> allow_commands;
    std::vector<std::string> deny_commands;
    std::optional<std::vector<nlohmann::json>> allow_scope;
    std::optional<std::vector<nlohmann::json>> deny_scope;
    std::optional<std::vector<std::string>> platforms;
};

/// Permissions that are granted together.
struct PermissionSet {
    std::string id;
    std::string description;
    /// Identifiers of the module's own permissions, or "MODULE:default" for another's default set.
    std::vector<std::string> members;
};

/// The permissions of one command module.
struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::optional<nlohmann::json> scope_schema;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> sets;
};

/// By module key, as in "core:window".
using PermissionManifests = std::map<std::string, PermissionManifest>;

/// The tables of the shell's modules and of its services: for each command, one permission that
/// allows it and one that denies it.
PermissionManifests build_permission_manifests();

}  // namespace quillvane::manifest
