#pragma once

#include "app/fixture.h"
#include "app/installer/installer.h"

namespace qvn::app::installer {

/// A game with two flavors, whose folder is the configured one.
class Installer : public test::AppTest {
protected:
    Installer() {
        game.write("_classic_beta_/WowB.exe", "");
        game.write("_retail_/Wow.exe", "");
        configure({.root = path_text(game.path())});
    }

    ~Installer() override { stop(); }

    void configure(const WowPatch& wow) { test::must(app->update_settings({.wow = wow})); }

    AddonStatus with_game_closed() { return install_job(*app, false); }
    AddonStatus with_game_running() { return install_job(*app, true); }

    /// Writes a file below `addons`.
    void put(const std::string& name, std::string_view content) const {
        game.write("_classic_beta_/Interface/AddOns/" + name, content);
    }

    const test::TempFolder game;
    const Path addons = game / "_classic_beta_" / "Interface" / "AddOns";
};

}  // namespace qvn::app::installer
