/*
 * Runs capture sessions through the system's screen layer on a real Direct3D device, with a fake
 * desktop that supplies the pictures and scripted failures. A test paints a strip on the canvas,
 * ticks the session and reads what its stream has collected. Other tests run the layer before any
 * fake is in place, or look for a real window.
 */
#include <windows.h>

#include "base/scope_exit.h"
#include "capture/fakes.h"
#include "capture/game_window.h"
#include "capture/running_capture.h"
#include "capture/session.h"
#include "capture/windows/fake_duplication.h"

namespace qvn::capture {
namespace {

using test::must;
using Frame = test::FakeDesktop::Frame;
namespace painter = strip::painter;

/// A session on the real screen layer, device and timer.
class Direct3D : public testing::Test {
protected:
    // In pixels of the monitor, 11 to the right of and 7 below the corner (130, 60) of the
    // rectangles in `open`.
    static constexpr strip::StripLock kStrip{.x = 141, .y = 67, .cell = 4};

    CaptureSession open() {
        const CaptureSettings settings{{}, {130, 60, 642, 124}, {130, 60, 800, 160}};
        return must(CaptureSession::open(*screen, clock, settings));
    }

    void show(CaptureSession& session, std::span<const strip::BulkFrame> frames) {
        for (const auto& frame : frames) {
            desktop.wipe().paint(strip::StripPayload{}, kStrip).paint(frame, kStrip);
            must(session.tick());
            // The second tick meets the same picture again, which must not upset the transfer.
            must(session.tick());
        }
    }

    // Declared first and so destroyed last, after the screen that calls into its patches.
    test::FakeDesktop desktop;
    std::unique_ptr<os::Screen> screen = os::system_screen();
    os::ThreadClock clock;
};

TEST_F(Direct3D, ReadsATransferInBothFormatsAcrossLostAccess) {
    const strip::Bytes book = painter::encode(painter::sample_book(300));
    const auto chunks = painter::chunk_frames(9, book);
    auto session = open();
    show(session, std::span(chunks).first(2));
    EXPECT_EQ(desktop.format, DXGI_FORMAT_B8G8R8A8_UNORM);

    desktop.hdr = true;
    // The session reopens within the same tick: the tick gives no result, but the format is
    // already the one for HDR.
    desktop.upcoming = {Frame::access_lost};
    EXPECT_EQ(must(session.tick()), std::nullopt);
    EXPECT_EQ(desktop.format, DXGI_FORMAT_R16G16B16A16_FLOAT);

    // The transfer can complete only if the two chunks read before the loss were kept.
    show(session, std::span(chunks).subspan(2));
    ASSERT_EQ(session.stream().completed.size(), 1U);
    EXPECT_EQ(*session.stream().completed.front().bytes, book);
}

TEST_F(Direct3D, DecodesOnlyNewImagesAndReportsOtherFailures) {
    desktop.canvas.paint(strip::StripPayload{}, kStrip);
    // One outcome for each of the four ticks. The pointer-only frame shows the strip as well, yet
    // must not be decoded.
    desktop.upcoming = {Frame::time_out, Frame::pointer_only, Frame::image, Frame::device_removed};
    auto session = open();
    EXPECT_EQ(must(session.tick()), std::nullopt);
    EXPECT_EQ(must(session.tick()), std::nullopt);
    EXPECT_THAT(must(session.tick()),
                testing::Optional(testing::VariantWith<strip::NewFrame>(testing::_)));
    // The code of `DXGI_ERROR_DEVICE_REMOVED`, which the session returns as an error, unlike lost
    // access.
    EXPECT_THAT(test::error_of(session.tick()), testing::HasSubstr("0x887A0005"));
}

TEST(WindowsScreen, ReportsTheSystemsRefusalAndKeepsTrying) {
    const auto screen = os::system_screen();
    // The rectangle starts one column to the left of the monitor at the origin.
    EXPECT_EQ(test::error_of(screen->open_duplication({-1, 0, 511, 64}, os::CaptureMode::Auto)),
              "rectangle is not on a single monitor (0x80070057)");

    // Made first and ended last, since the capture thread reads it.
    std::optional<test::FakeDesktop> desktop;
    const test::RunningCapture capture;
    ASSERT_TRUE(test::eventually([&] { return capture.latest().capture_error.has_value(); }));
    // This is `E_NOTIMPL`, the system's answer while no fake is in place.
    EXPECT_THAT(*capture.latest().capture_error, testing::HasSubstr("0x80004001"));

    desktop.emplace();
    ASSERT_TRUE(test::eventually([&] { return capture.latest().session == 1; }));
    EXPECT_EQ(capture.latest().capture_error, std::nullopt);
}

TEST(WindowsScreen, FindsTheClientAreaOfTheGamesWindow) {
    // The border takes one pixel on each side of the 802 by 42 window, so the client area runs
    // from (100, 50) to (900, 90).
    const HWND game = CreateWindowW(L"static", L"World of Warcraft", WS_POPUP | WS_BORDER, 99, 49,
                                    802, 42, nullptr, nullptr, nullptr, nullptr);
    const ScopeExit destroy([&] { DestroyWindow(game); });
    const auto screen = os::system_screen();

    const WindowLookup found = find_game_window(*screen, std::nullopt);
    ASSERT_TRUE(found.window);
    EXPECT_EQ(found.bounds, os::Rect(100, 50, 900, 90));
    EXPECT_FALSE(screen->is_minimised(*found.window));
    ShowWindow(game, SW_MINIMIZE);
    EXPECT_TRUE(screen->is_minimised(*found.window));
}

}  // namespace
}  // namespace qvn::capture
