/*
 * Tests the X11 screen against a real X server that each test starts for itself. A second
 * connection plays the part of other programs, making windows that the screen under test then has
 * to find, copy and judge as minimised or not. The last test keeps one screen object while the
 * display is absent, present, lost and replaced.
 */
#include "os/screen/screen.h"

#include <array>

#include "capture/fakes.h"
#include "capture/posix/virtual_display.h"
#include "os/screen/posix/connection.h"

namespace qvn::os {
namespace {

using test::error_of;
using test::must;

/// Another program on the display.
class Client {
public:
    xcb_window_t root() const { return x_->screen().root; }

    // Places the window relative to its parent, so a child of a frame lies at the sum of both
    // offsets. X handles a connection's requests in order, so once the checked map request is
    // answered, the window and its title exist too.
    xcb_window_t show(xcb_window_t parent, const Rect& place, std::string_view title,
                      std::uint32_t color = 0) {
        const xcb_window_t window = xcb_generate_id(x_->get());
        const auto [width, height] = place.size();
        xcb_create_window(x_->get(), XCB_COPY_FROM_PARENT, window, parent,
                          static_cast<std::int16_t>(place.left),
                          static_cast<std::int16_t>(place.top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &color);
        xcb_change_property(x_->get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
        apply(xcb_map_window_checked, window);
        return window;
    }

    /// Makes a request of a window, and waits until the server has carried it out.
    void apply(xcb_void_cookie_t (*request)(xcb_connection_t*, xcb_window_t), xcb_window_t window) {
        EXPECT_EQ(xcb_request_check(x_->get(), request(x_->get(), window)), nullptr);
    }

private:
    // Connects on construction, so the display has to be up before a Client is made.
    std::shared_ptr<x11::Connection> x_ = must(x11::Connection::open());
};

TEST(X11Screen, FindsAndReadsAWindowInsideAFrame) {
    const test::VirtualDisplay display;
    Client client;
    const auto frame = client.show(client.root(), {100, 50, 900, 650}, "");
    const auto game = client.show(frame, {4, 20, 704, 520}, "The game", 0xFF8001);
    // A title that merely begins with the wanted one must not match.
    client.show(client.root(), {950, 0, 1000, 50}, "The game - a guide");

    const auto screen = system_screen();
    const auto window = screen->find_window("The game");
    ASSERT_TRUE(window);
    // The frame's corner plus the place inside it: 100 + 4 and 50 + 20 give (104, 70), and 704 by
    // 500 does not enter into it: the right edge is 100 + 704 = 804.
    EXPECT_EQ(window->client_area, Rect(104, 70, 804, 570));

    const Rect corner{103, 69, 105, 71};
    const auto duplication = must(screen->open_duplication(corner, CaptureMode::Auto));
    EXPECT_EQ(must(duplication->acquire_frame(corner)), Acquired::copied);
    const auto [pixels, pitch] = must(duplication->map());
    const auto* const second_row = static_cast<const std::uint8_t*>(pixels) + pitch;
    // The box starts one pixel outside the game, so its second row holds a black frame pixel and
    // then the game's 0xFF8001 as blue, green, red. The fourth byte of a pixel is left open.
    EXPECT_THAT(std::vector(second_row, second_row + 7),
                testing::ElementsAre(0, 0, 0, testing::_, 0x01, 0x80, 0xFF));
    duplication->unmap();

    EXPECT_FALSE(screen->is_minimised(window->id));
    // Only the frame is unmapped. The game's window keeps its own mapped state but can't be seen,
    // and that has to count as minimised.
    client.apply(xcb_unmap_window_checked, frame);
    EXPECT_TRUE(screen->is_minimised(window->id));
    EXPECT_FALSE(screen->find_window("The game"));
    client.apply(xcb_destroy_window_checked, game);
    EXPECT_FALSE(screen->is_minimised(window->id));
}

TEST(X11Screen, OutlivesItsDisplayAndTakesUpTheNextOne) {
    const test::ScopedEnv no_display("DISPLAY", std::nullopt);
    const auto screen = system_screen();
    const Rect box{0, 0, 512, 64};
    const auto open = [&](const Rect& at) {
        return screen->open_duplication(at, CaptureMode::Auto);
    };
    EXPECT_EQ(error_of(open(box)), "there is no display: DISPLAY is not set");

    std::optional<test::VirtualDisplay> display(std::in_place);
    EXPECT_EQ(error_of(open({-1, 0, 511, 64})),
              "rectangle is not on a single monitor (0x80070057)");
    const auto duplication = must(open(box));
    // The duplication was opened for a good box, but this one runs 232 pixels past the right edge
    // of a display 1280 wide, so the copy itself fails.
    EXPECT_THAT(error_of(duplication->acquire_frame({1000, 0, 1512, 64})),
                testing::StartsWith("the display refused"));

    display.reset();
    EXPECT_EQ(error_of(duplication->acquire_frame(box)), "the connection to the display was lost");
    EXPECT_FALSE(screen->find_window("The game"));

    // The same screen object has to connect afresh, as its old server is gone.
    display.emplace();
    EXPECT_EQ(must(must(open(box))->acquire_frame(box)), Acquired::copied);
}

}  // namespace
}  // namespace qvn::os
