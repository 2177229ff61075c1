#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <X11/Xlib.h>

#include "base/result.h"

namespace qvn::sandbox {

struct Box {
    int x, y, width, height;
};

/// An X11 window that is drawn off screen and shown in one step, so that a capture never sees half
/// a frame.
class GameWindow {
public:
    /// Fails when there is no display, or it is not one of 24-bit colour.
    static Result<std::unique_ptr<GameWindow>> open(const char* title, Box box);

    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow();

    void move(int x, int y);

    /// What the window is called, and so whether the companion can find it.
    void retitle(const char* title);

    /// What was drawn is lost.
    void resize(int width, int height);

    void set_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void fill(Box box);

    /// One line of Latin-1 text, with its top-left corner at (x, y).
    void write(int x, int y, std::string_view text);

    /// Shows what was drawn, and returns once it is on the screen.
    void present();

    /// Shows it again if the window was uncovered since the last call.
    void repair();

private:
    GameWindow(Display* display, const char* title, Box box);

    Pixmap new_canvas() const;

    Display* display_;
    int width_;
    int height_;
    Window window_;
    GC pen_;
    Pixmap canvas_;
};

}  // namespace qvn::sandbox
