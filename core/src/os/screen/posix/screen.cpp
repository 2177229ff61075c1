/*
 * Finds windows by title on an X server and opens captures of its root window. The connection is
 * made at the first call that needs it and replaced when it has broken, so a server that comes
 * back is picked up by the next find_window or open_duplication. A search walks the window tree
 * from the root, then works out where the window's own area lies on the desktop. Window ids pass
 * through WindowId unchanged and are cast back for later questions.
 */
#include "os/screen/screen.h"

#include <span>
#include <utility>
#include <vector>

#include "os/screen/posix/connection.h"
#include "os/screen/posix/duplication.h"

namespace qvn::os {
namespace {

using x11::Connection;

constexpr std::string_view kUnicodeTitle = "_NET_WM_NAME";

/// A window manager minimises a window by unmapping it or the frame around it.
Result<bool> is_viewable(const Connection& x, xcb_window_t window) {
    const auto attributes =
        TRY(x.await(xcb_get_window_attributes_reply, xcb_get_window_attributes(x.get(), window)));
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// False too when the request fails, as it does for a window that has just closed. The value is
// compared byte for byte, whatever type the property declares.
bool property_reads(const Connection& x, xcb_window_t window, xcb_atom_t property,
                    std::string_view text) {
    // Enough words of four bytes for a longer value to show as longer.
    const auto words = static_cast<std::uint32_t>(text.size() / 4 + 1);
    // For a text of 5 bytes this asks for 2 words, so up to 8 bytes come back, and a value that
    // merely begins with the text differs in length.
    const auto reply =
        x.await(xcb_get_property_reply,
                xcb_get_property(x.get(), false, window, property, XCB_ATOM_ANY, 0, words));
    if (!reply) return false;
    return text == std::string_view(static_cast<const char*>(xcb_get_property_value(reply->get())),
                                    xcb_get_property_value_length(reply->get()));
}

/// The topmost viewable window with this title, wherever a window manager has put it in the tree.
Result<xcb_window_t> window_titled(const Connection& x, std::string_view title) {
    const auto unicode_title =
        TRY(x.await(xcb_intern_atom_reply,
                    xcb_intern_atom(x.get(), false, kUnicodeTitle.size(), kUnicodeTitle.data())));

    // A stack makes the walk go depth first: a window's whole subtree is searched before the
    // sibling below it.
    std::vector<xcb_window_t> unvisited{x.screen().root};
    while (!unvisited.empty()) {
        const xcb_window_t window = unvisited.back();
        unvisited.pop_back();
        // Any window may close during the walk, and is then passed over.
        if (!is_viewable(x, window).value_or(false)) continue;
        if (property_reads(x, window, XCB_ATOM_WM_NAME, title) ||
            property_reads(x, window, unicode_title->atom, title)) {
            return window;
        }
        if (const auto tree = x.await(xcb_query_tree_reply, xcb_query_tree(x.get(), window))) {
            const std::span children(xcb_query_tree_children(tree->get()), (*tree)->children_len);
            // The server lists children from bottom to top. With A, B and C appended in that
            // order, C, the topmost, is taken from the back first.
            unvisited.insert(unvisited.end(), children.begin(), children.end());
        }
    }
    return fail("no window has that title");
}

Result<Rect> client_area(const Connection& x, xcb_window_t window) {
    const auto size = TRY(x.await(xcb_get_geometry_reply, xcb_get_geometry(x.get(), window)));
    // A window's geometry gives its position relative to its parent, which may be a window
    // manager's frame. Translating the window's own corner (0, 0) to the root gives the place on
    // the desktop.
    const auto at = TRY(x.await(xcb_translate_coordinates_reply,
                                xcb_translate_coordinates(x.get(), window, size->root, 0, 0)));
    return Rect{at->dst_x, at->dst_y, at->dst_x + size->width, at->dst_y + size->height};
}

class X11Screen final : public Screen {
public:
    std::optional<Window> find_window(std::string_view title) override {
        const auto window = locate(title);
        return window ? std::optional(*window) : std::nullopt;
    }

    bool is_minimised(WindowId window) override {
        // A failed request counts as viewable, which gives false for a window that is gone.
        // Without a connection the answer is false as well; this call does not open one.
        return x_ && !is_viewable(*x_, static_cast<xcb_window_t>(window)).value_or(true);
    }

    Result<std::unique_ptr<Duplication>> open_duplication(const Rect& box,
                                                          CaptureMode mode) override {
        // Auto passes this test and ends as Sdr, like Sdr itself.
        if (mode == CaptureMode::Hdr) return fail("the display has no HDR image");
        TRY(connect());
        return x11::duplicate_root(x_, box);
    }

private:
    Result<void> connect() {
        // If opening fails, x_ stays empty or broken, so the next call tries again.
        if (!x_ || x_->broken()) x_ = TRY(Connection::open());
        return {};
    }

    Result<Window> locate(std::string_view title) {
        TRY(connect());
        const xcb_window_t window = TRY(window_titled(*x_, title));
        return Window{WindowId{window}, TRY(client_area(*x_, window))};
    }

    std::shared_ptr<Connection> x_;
};

}  // namespace

std::unique_ptr<Screen> system_screen() {
    return std::make_unique<X11Screen>();
}

Result<void> set_dpi_awareness() {
    // X11 knows no other coordinates than physical pixels.
    return {};
}

}  // namespace qvn::os
