#include "manifest/permissions.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "base/text.h"

namespace quillvane::manifest {
namespace {

/// The commands of a module, separated by spaces.
struct Module {
    std::string_view key;
    std::string_view by_default;  ///< Those that its default set allows, in the set's order.
    std::string_view others;
};

constexpr Module kModules[] = {
    {.key = "autostart", .by_default = "enable disable is_enabled"},
    {.key = "core:app",
     .by_default = "read_version read_name read_identifier read_bundle_type read_shell_version "
                   "register_listener unregister_listener has_multiple_windows",
     .others = "show hide read_window_icon list_data_stores remove_data_store change_theme "
               "change_dock_visibility"},
    {.key = "core:event", .by_default = "listen stop_listening emit emit_to_target"},
    {.key = "core:image", .by_default = "create decode_buffer load_file read_rgba read_size"},
    {.key = "core:menu",
     .by_default = "create create_standard add_first add_last add_at remove_entry remove_entry_at "
                   "list_entries find_entry show_at use_for_app use_for_window use_for_help "
                   "use_for_window_list read_label change_label is_enabled change_enabled "
                   "is_ticked change_ticked change_shortcut change_icon"},
    {.key = "core:path",
     .by_default = "resolve_folder resolve normalise join folder_name extension base_name "
                   "is_absolute"},
    {.key = "core:resources", .by_default = "close"},
    {.key = "core:tray",
     .by_default = "create find remove show hide change_icon change_icon_style change_menu "
                   "change_menu_button change_tooltip change_title change_icon_folder"},
    {.key = "core:webview",
     .by_default = "list read_position read_size toggle_developer_tools",
     .others = "create create_with_window move resize focus zoom change_background "
               "change_auto_resize show hide close print change_parent clear_browsing_data"},
    {.key = "core:window",
     .by_default = "list read_scale read_inner_position read_outer_position read_inner_size "
                   "read_outer_size is_fullscreen is_minimised is_maximised is_focused "
                   "is_decorated is_resizable is_maximisable is_minimisable is_closable "
                   "is_visible is_enabled is_always_on_top read_title read_theme "
                   "read_current_monitor read_primary_monitor find_monitor_at list_monitors "
                   "read_cursor_position read_activity_name read_scene_identifier "
                   "toggle_maximised_from_frame",
     .others = "create close destroy show hide move resize centre focus minimise unminimise "
               "maximise unmaximise toggle_maximised enter_fullscreen leave_fullscreen "
               "begin_move begin_resize flash enable disable change_title change_icon "
               "change_overlay_icon change_badge_number change_badge_text change_progress "
               "change_theme change_background change_backdrop change_shadow change_decorated "
               "change_title_bar change_resizable change_maximisable change_minimisable "
               "change_closable change_focusable change_least_size change_greatest_size "
               "change_always_on_top change_always_below change_taskbar_button "
               "change_all_desktops change_capture_protection change_click_through "
               "change_cursor_shape change_cursor_visibility confine_cursor move_cursor"},
    {.key = "notification",
     .by_default = "show show_many schedule cancel list_scheduled list_shown dismiss "
                   "ask_permission read_permission is_permitted register_listener "
                   "unregister_listener define_actions add_category remove_category "
                   "list_categories"},
    {.key = "opener", .by_default = "open_url reveal_in_folder", .others = "open_path"},
    {.key = "updater", .by_default = "check download install download_and_install"},
};

/// The modules whose default sets make up that of "core", in its order.
constexpr std::string_view kCoreModules = "path event window webview app image resources menu tray";

constexpr std::string_view kDefaultUrls = "mailto:* tel:* http://* https://*";

std::vector<std::string_view> words(std::string_view list) {
    return list.empty() ? std::vector<std::string_view>() : qvn::text::split(list, ' ');
}

std::string permission_id(std::string_view verdict, std::string_view command) {
    auto id = fmt::format("{}-{}", verdict, command);
    std::ranges::replace(id, '_', '-');
    return id;
}

void add(PermissionManifest& manifest, const Permission& permission) {
    manifest.permissions.insert_or_assign(permission.id, permission);
}

void add_command(PermissionManifest& manifest, std::string_view command) {
    const std::vector commands{std::string(command)};
    add(manifest, {.id = permission_id("allow", command), .allow_commands = commands});
    add(manifest, {.id = permission_id("deny", command), .deny_commands = commands});
}

PermissionManifest with_default_set(std::vector<std::string> members) {
    return {.default_set = PermissionSet{.id = "default", .members = std::move(members)}};
}

PermissionManifest module_manifest(const Module& module) {
    std::vector<std::string> members;
    for (const auto command : words(module.by_default)) {
        members.push_back(permission_id("allow", command));
    }
    auto manifest = with_default_set(std::move(members));
    for (const auto command : words(module.by_default)) add_command(manifest, command);
    for (const auto command : words(module.others)) add_command(manifest, command);
    return manifest;
}

PermissionManifest core_manifest() {
    std::vector<std::string> members;
    for (const auto name : words(kCoreModules)) {
        members.push_back(fmt::format("core:{}:default", name));
    }
    return with_default_set(std::move(members));
}

/// The one permission that names no command: it gives "open_url" its scope.
void allow_default_urls(PermissionManifest& opener) {
    std::vector<nlohmann::json> scope;
    for (const auto pattern : words(kDefaultUrls)) scope.push_back({{"url", pattern}});
    const Permission permission{.id = "allow-default-urls", .allow_scope = std::move(scope)};
    add(opener, permission);
    opener.default_set->members.push_back(permission.id);
}

}  // namespace

PermissionManifests build_permission_manifests() {
    PermissionManifests manifests{{"core", core_manifest()}};
    for (const auto& module : kModules) manifests.emplace(module.key, module_manifest(module));
    allow_default_urls(manifests.at("opener"));
    return manifests;
}

}  // namespace quillvane::manifest
