/*
 * Builds the desktop app's manifest anew for each test from the embedded front-end files, and
 * compares it with fixed values: identity, updater settings, page, icon and permissions. The
 * permission tests walk tables that are keyed by module; each holds permissions by id and a
 * default set that refers to them by name. What a page may really call is a separate question,
 * which is put to the access control itself.
 */
#include "manifest/manifest.h"

#include "base/deployment.h"
#include "support/support.h"

namespace quillvane::manifest {
namespace {

using qvn::test::error_of;
using qvn::test::must;
using testing::ElementsAre;
using testing::Pair;

class Manifest : public testing::Test {
protected:
    const AppManifest manifest = context(FrontendAssets::embedded());
    // Refers into `manifest`, so it has to be declared after it.
    const PermissionManifests& tables = manifest.access_control.permission_manifests;
};

TEST_F(Manifest, CarriesTheApplicationsIdentity) {
    const ManifestSettings& settings = manifest.settings;
    const PackageIdentity& package = manifest.package;
    // Each value goes with a label, so a mismatch shows which one is wrong. A missing optional
    // value throws and fails the test.
    const std::vector<std::pair<std::string_view, std::string>> identity = {
        {"product name", settings.product_name.value()},
        {"executable name", settings.executable_name.value()},
        {"identifier", settings.identifier},
        {"front-end folder", qvn::path_text(settings.frontend_folder.value())},
        {"package name", package.name},
        {"authors", package.authors},
        {"description", package.description},
        {"package's own name", package.package_name},
    };
    EXPECT_THAT(identity,
                ElementsAre(Pair("product name", "quillvane"), Pair("executable name", "quillvane"),
                            Pair("identifier", "quillvane.app"), Pair("front-end folder", "dist"),
                            Pair("package name", "quillvane"), Pair("authors", ""),
                            Pair("description",
                                 "The quillvane desktop app: tray, window, autostart and signed "
                                 "self-updates around the companion"),
                            Pair("package's own name", "quillvane-desktop")));
    // Both versions are compared with the deployment constant, so a new version needs no change
    // here.
    EXPECT_EQ(settings.version, qvn::deployment::kVersion);
    EXPECT_EQ(package.version.text(), qvn::deployment::kVersion);
    std::vector<std::string> icons;
    for (const auto& icon : settings.bundle_icons) icons.push_back(qvn::path_text(icon));
    EXPECT_THAT(icons, ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                   "icons/icon.ico"));
    // The manifest itself declares no window, no tray and no content policy.
    EXPECT_TRUE(settings.windows.empty());
    EXPECT_EQ(settings.tray, std::nullopt);
    EXPECT_EQ(settings.content_security_policy, std::nullopt);
}

TEST_F(Manifest, TheUpdaterAsksTheProductionServiceForSignedVersionsAndInstallsPassively) {
    ASSERT_EQ(manifest.settings.plugin_settings.size(), 1U);
    // A copy, so that the key can be replaced below.
    nlohmann::json updater = manifest.settings.plugin_settings.at("updater");
    const auto key = updater.at("pubkey").get<std::string>();
    // The key is checked by its length alone, then swapped for a short word so that the rest can
    // be compared as one text.
    EXPECT_EQ(key.size(), 152U);
    updater["pubkey"] = "KEY";
    // The dump has its keys in sorted order and no spaces, which makes the text predictable.
    // Doubled braces are the formatter's way to write a single one.
    EXPECT_EQ(updater.dump(),
              fmt::format(R"({{"endpoints":["{}/api/v1/update/latest.json"],"pubkey":"KEY",)"
                          R"("requireSignedVersion":true,"windows":{{"installMode":"passive"}}}})",
                          qvn::deployment::kServiceOrigin));
    // 26 is the length of `/api/v1/update/latest.json`.
    EXPECT_EQ(update_address().size(), qvn::deployment::kServiceOrigin.size() + 26);
}

TEST_F(Manifest, ExpandsThePlaceholderPageAndHasNoOtherAsset) {
    // Read from disk at run time by a relative path, so the test must start in the folder that
    // holds `desktop`. It fails if the embedded page and the file differ.
    const auto page = must(qvn::fs::read_file("desktop/packaging/dist/index.html"));
    EXPECT_EQ(manifest.assets->get("/index.html"), page);
    EXPECT_EQ(manifest.assets->get("/app.js"), std::nullopt);
    EXPECT_THAT(manifest.assets->list(), ElementsAre(Pair("/index.html", page)));
    EXPECT_TRUE(manifest.assets->csp_hashes("/index.html").empty());
}

TEST_F(Manifest, TheWindowIconIsRgbaFromTheTopLeft) {
    const auto icon = manifest.default_window_icon.value();
    // At four bytes for each pixel this makes 256 pixels.
    ASSERT_EQ(icon.rgba.size(), 1024U);
    const auto pixel = [&](std::size_t x, std::size_t y) {
        // Rows follow each other from the top. In an icon 16 pixels wide, pixel (5, 1) starts at
        // byte (16 + 5) * 4 = 84.
        const auto bytes = icon.rgba.subspan((y * icon.width + x) * 4, 4);
        return std::vector(bytes.begin(), bytes.end());
    };
    // The first two pixels are neighbours, one clear and one opaque, so a shift by one column
    // would show. In the colours red differs from blue, so swapped channels would show as well.
    EXPECT_THAT(pixel(4, 1), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(pixel(5, 1), ElementsAre(0xB8, 0x86, 0x1B, 0xFF));
    EXPECT_THAT(pixel(10, 4), ElementsAre(0x3B, 0x2A, 0x0B, 0xFF));
    EXPECT_THAT(pixel(10, 11), ElementsAre(0xF2, 0xC1, 0x4E, 0xFF));
}

TEST_F(Manifest, NoPageMayCallAnyCommand) {
    EXPECT_EQ(error_of(manifest.access_control.authorize("main", "enable")),
              "Command enable not allowed by ACL");
    // Tries each command that some permission could allow. The tables say what may be granted, and
    // being listed there, even in a default set, grants nothing.
    for (const auto& [key, table] : tables) {
        for (const auto& [id, permission] : table.permissions) {
            for (const auto& command : permission.allow_commands) {
                EXPECT_FALSE(manifest.access_control.authorize("main", command)) << command;
            }
        }
    }
}

// A command that is listed twice, or two that run together, change these figures.
TEST_F(Manifest, EachModuleHasItsPermissionsAndItsDefaultSet) {
    std::vector<std::string> rows;
    for (const auto& [key, table] : tables) {
        const auto& members = table.default_set.value().members;
        // A row holds the key, the number of permissions and the size of the default set:
        // `autostart 6 3` means six permissions, three of them in the set.
        rows.push_back(fmt::format("{} {} {}", key, table.permissions.size(), members.size()));
        for (const auto& member : members) {
            // The members of `core` name other tables: `core:app:default`, cut at its last colon,
            // gives `core:app`. In the other tables a member must be a permission of the same
            // table.
            const bool known = key == "core" ? tables.contains(member.substr(0, member.rfind(':')))
                                             : table.permissions.contains(member);
            EXPECT_TRUE(known && !member.starts_with("deny-")) << key << ": " << member;
        }
        EXPECT_EQ(table.default_set->id, "default");
        EXPECT_EQ(table.default_set->description, "");
        // The id is stored twice, as the key and in the permission, and the two must agree.
        for (const auto& [id, permission] : table.permissions) EXPECT_EQ(permission.id, id);
    }
    // `core` has no permissions of its own; its nine members stand for the nine `core:` tables
    // below it.
    EXPECT_THAT(
        rows, ElementsAre("autostart 6 3", "core 0 9", "core:app 30 8", "core:event 8 4",
                          "core:image 10 5", "core:menu 44 22", "core:path 16 8",
                          "core:resources 2 1", "core:tray 24 12", "core:webview 36 4",
                          "core:window 156 28", "notification 32 16", "opener 7 3", "updater 8 4"));
}

TEST_F(Manifest, APermissionNamesOneCommandOrTheDefaultUrls) {
    const auto& autostart = tables.at("autostart").permissions;
    // The id is written with hyphens and the command with underscores. An allow permission fills
    // one list and its deny twin the other, and each leaves the opposite list empty.
    EXPECT_THAT(autostart.at("allow-is-enabled").allow_commands, ElementsAre("is_enabled"));
    EXPECT_THAT(autostart.at("allow-is-enabled").deny_commands, ElementsAre());
    EXPECT_THAT(autostart.at("deny-is-enabled").deny_commands, ElementsAre("is_enabled"));
    EXPECT_THAT(autostart.at("deny-is-enabled").allow_commands, ElementsAre());

    // This permission carries a scope of address patterns. They are compared as text, so their
    // order counts too.
    const auto& urls = tables.at("opener").permissions.at("allow-default-urls");
    EXPECT_EQ(nlohmann::json(urls.allow_scope.value()).dump(),
              R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])");
}

}  // namespace
}  // namespace quillvane::manifest
