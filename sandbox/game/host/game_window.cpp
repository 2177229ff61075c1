/*
 * Keeps a picture in an off-screen pixmap, the canvas, and copies it whole to an X11 window.
 * Filling and writing touch only the canvas, in the pen's current colour, and show nothing until
 * `present` copies it. Moving the window presents too, but resizing replaces the canvas, so the
 * caller must draw and present again.
 */
#include "game_window.h"

#include <X11/Xutil.h>

namespace qvn::sandbox {
namespace {

constexpr int kDepthBits = 24;
constexpr int kBaselinePixels = 11;  // of the server's built-in font, below the top of a line

}  // namespace

Result<std::unique_ptr<GameWindow>> GameWindow::open(const char* title, Box box) {
    if (box.width < 1 || box.height < 1) return fail("the window needs a size");
    Display* display = XOpenDisplay(nullptr);
    if (!display) return fail("cannot open the display \"{}\"", XDisplayName(nullptr));
    // The window takes its depth from the screen, and XCopyArea needs the same depth in the
    // canvas, which is always made with 24 bits.
    if (DefaultDepth(display, DefaultScreen(display)) != kDepthBits) {
        XCloseDisplay(display);
        return fail("the display must have a depth of {} bits", kDepthBits);
    }
    return std::unique_ptr<GameWindow>(new GameWindow(display, title, box));
}

// Members are initialised in the order of the class, and the canvas must stay last: making it
// reads the display, the window and the size.
GameWindow::GameWindow(Display* display, const char* title, Box box)
    : display_(display),
      width_(box.width),
      height_(box.height),
      window_(XCreateSimpleWindow(display, DefaultRootWindow(display), box.x, box.y, box.width,
                                  box.height, 0, 0, 0)),
      pen_(XCreateGC(display, window_, 0, nullptr)),
      canvas_(new_canvas()) {
    XStoreName(display_, window_, title);
    // Otherwise each copy to the window would queue an event of its own for `repair` to read.
    XSetGraphicsExposures(display_, pen_, False);
    XSelectInput(display_, window_, ExposureMask);
    XMapWindow(display_, window_);
}

// The server frees the window and the canvas with their connection; the pen is partly ours.
GameWindow::~GameWindow() {
    XFreeGC(display_, pen_);
    XCloseDisplay(display_);
}

Pixmap GameWindow::new_canvas() const {
    return XCreatePixmap(display_, window_, width_, height_, kDepthBits);
}

void GameWindow::move(int x, int y) {
    XMoveWindow(display_, window_, x, y);
    present();
}

void GameWindow::retitle(const char* title) {
    XStoreName(display_, window_, title);
    XSync(display_, False);
}

void GameWindow::resize(int width, int height) {
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, width_, height_);
    XFreePixmap(display_, canvas_);
    canvas_ = new_canvas();
}

void GameWindow::set_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Red 255, green 128 and blue 0 make 0xFF8000.
    XSetForeground(display_, pen_, red << 16 | green << 8 | blue);
}

void GameWindow::fill(Box box) {
    // Xlib takes sizes as unsigned, so -1 would turn into a huge width.
    if (box.width < 1 || box.height < 1) return;
    XFillRectangle(display_, canvas_, pen_, box.x, box.y, box.width, box.height);
}

void GameWindow::write(int x, int y, std::string_view text) {
    XDrawString(display_, canvas_, pen_, x, y + kBaselinePixels, text.data(),
                static_cast<int>(text.size()));
}

void GameWindow::present() {
    XCopyArea(display_, canvas_, window_, pen_, 0, 0, width_, height_, 0, 0);
    // Waits until the server has handled the copy; False keeps queued events for `repair`.
    XSync(display_, False);
}

void GameWindow::repair() {
    bool uncovered = false;
    // XNextEvent would block on an empty queue, so it is called only while something is pending.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        uncovered |= event.type == Expose;
    }
    if (uncovered) present();
}

}  // namespace qvn::sandbox
