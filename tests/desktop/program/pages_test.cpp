#include "pages.h"

#include "desktop/program/fixture.h"

namespace quillvane::test {
namespace {

using Pages = Program;

TEST_F(Pages, OneWindowOpensOnThePageAndIsRaisedFromThenOn) {
    desktop.port = 4321;
    pages::show_main(desktop);
    pages::show_main(desktop);

    EXPECT_THAT(shell.calls, ElementsAre("open_window", "raise_window", "raise_window"));
    EXPECT_EQ(shell.window.address, "http://127.0.0.1:4321/");
    EXPECT_EQ(shell.window.on_message("enable"), "Command enable not allowed by ACL");
}

TEST_F(Pages, OnlyThePagesOriginStaysAndOnlyWebAddressesReachTheBrowser) {
    struct Case {
        const char* address;
        bool stays;
        const char* browsed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4321/other?q#f", true},
        {"HTTP://0x7f.1:4321", true},
        {"http://localhost:4321/", false, "http://localhost:4321/"},
        {"http://127.0.0.1/", false, "http://127.0.0.1/"},
        {"https://127.0.0.1:4321/", false, "https://127.0.0.1:4321/"},
        {"https://Example.test/a \"b\"", false, "https://example.test/a%20%22b%22"},
        {"http://127.0.0.1:4321@example.test/"},
        {"http://127.0.0.1.example.test:4321/"},
        {"http://[::1]:4321/"},
        {"file://localhost/C:/Windows/notepad.exe"},
        {"mailto:a@example.test"},
        {"data:text/html,x"},
        {"about:blank"},
        {"no address"},
    };
    desktop.port = 4321;
    pages::show_main(desktop);
    for (const auto& [address, stays, browsed] : cases) {
        SCOPED_TRACE(address);
        shell.browsed.clear();
        EXPECT_EQ(shell.window.on_navigation(address), stays);
        if (!stays) shell.window.on_new_window(address);
        EXPECT_EQ(shell.browsed, browsed ? Texts(2, browsed) : Texts());
    }
    EXPECT_EQ(log.text(), "");
}

TEST_F(Pages, ThePageMayLiveOnTheDefaultPort) {
    desktop.port = 80;
    pages::show_main(desktop);
    EXPECT_TRUE(shell.window.on_navigation("http://127.0.0.1/"));
}

TEST_F(Pages, FailuresAreOnlyLogged) {
    shell.refused = "open_window";
    pages::show_main(desktop);
    EXPECT_TRUE(log.contains(" WARN quillvane::pages: couldn't open the window: refused\n"));

    shell.refused = "open_url";
    pages::show_main(desktop);
    EXPECT_FALSE(shell.window.on_navigation("https://example.test"));
    EXPECT_TRUE(log.contains("couldn't open https://example.test/ in the browser: refused\n"));
}

}  // namespace
}  // namespace quillvane::test
