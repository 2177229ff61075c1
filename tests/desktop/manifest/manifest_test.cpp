#include "manifest/manifest.h"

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
    const PermissionManifests& tables = manifest.access_control.permission_manifests;
};

TEST_F(Manifest, ExpandsThePlaceholderPageAndHasNoOtherAsset) {
    const auto page = must(qvn::fs::read_file("desktop/packaging/dist/index.html"));
    EXPECT_EQ(manifest.assets->get("/index.html"), page);
    EXPECT_EQ(manifest.assets->get("/app.js"), std::nullopt);
    EXPECT_THAT(manifest.assets->list(), ElementsAre(Pair("/index.html", page)));
    EXPECT_TRUE(manifest.assets->csp_hashes("/index.html").empty());
}

TEST_F(Manifest, TheWindowIconIsRgbaFromTheTopLeft) {
    const auto icon = manifest.default_window_icon.value();
    ASSERT_EQ(icon.rgba.size(), 1024U);
    const auto pixel = [&](std::size_t x, std::size_t y) {
        const auto bytes = icon.rgba.subspan((y * icon.width + x) * 4, 4);
        return std::vector(bytes.begin(), bytes.end());
    };
    EXPECT_THAT(pixel(4, 1), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(pixel(5, 1), ElementsAre(0xB8, 0x86, 0x1B, 0xFF));
    EXPECT_THAT(pixel(10, 4), ElementsAre(0x3B, 0x2A, 0x0B, 0xFF));
    EXPECT_THAT(pixel(10, 11), ElementsAre(0xF2, 0xC1, 0x4E, 0xFF));
}

TEST_F(Manifest, NoPageMayCallAnyCommand) {
    EXPECT_EQ(error_of(manifest.access_control.authorize("main", "enable")),
              "Command enable not allowed by ACL");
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
        rows.push_back(fmt::format("{} {} {}", key, table.permissions.size(), members.size()));
        for (const auto& member : members) {
            const bool known = key == "core" ? tables.contains(member.substr(0, member.rfind(':')))
                                             : table.permissions.contains(member);
            EXPECT_TRUE(known && !member.starts_with("deny-")) << key << ": " << member;
        }
    }
    EXPECT_THAT(
        rows, ElementsAre("autostart 6 3", "core 0 9", "core:app 30 8", "core:event 8 4",
                          "core:image 10 5", "core:menu 44 22", "core:path 16 8",
                          "core:resources 2 1", "core:tray 24 12", "core:webview 36 4",
                          "core:window 156 28", "notification 32 16", "opener 7 3", "updater 8 4"));
}

TEST_F(Manifest, APermissionNamesOneCommandOrTheDefaultUrls) {
    const auto& autostart = tables.at("autostart").permissions;
    EXPECT_THAT(autostart.at("allow-is-enabled").allow_commands, ElementsAre("is_enabled"));
    EXPECT_THAT(autostart.at("allow-is-enabled").deny_commands, ElementsAre());
    EXPECT_THAT(autostart.at("deny-is-enabled").deny_commands, ElementsAre("is_enabled"));
    EXPECT_THAT(autostart.at("deny-is-enabled").allow_commands, ElementsAre());

    const auto& urls = tables.at("opener").permissions.at("allow-default-urls");
    EXPECT_EQ(nlohmann::json(urls.allow_scope.value()).dump(),
              R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])");
}

}  // namespace
}  // namespace quillvane::manifest
