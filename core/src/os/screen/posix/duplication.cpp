/*
 * Reads a box of the root window's pixels by asking the X server for an image of it.
 * duplicate_root first checks that the box lies on the root and that the pixels have the expected
 * layout, since the reading code converts nothing. After that acquire_frame fetches and keeps the
 * server's answer, map lends out the bytes inside it, and unmap frees it.
 */
#include "os/screen/posix/duplication.h"

#include <algorithm>
#include <span>
#include <utility>

namespace qvn::os::x11 {
namespace {

constexpr std::size_t kPixelBytes = 4;
constexpr std::uint32_t kAllPlanes = ~0U;

/// Whether the root window's pixels arrive as the bytes blue, green, red and one spare.
bool has_bgra_pixels(const Connection& x) {
    const xcb_setup_t* const setup = xcb_get_setup(x.get());
    const std::span formats(xcb_setup_pixmap_formats(setup), setup->pixmap_formats_len);
    // The server lists one format for a depth. The depth is tested as well as the pixel size
    // because 30-bit colour also fills 32 bits, with its channels at other places.
    const auto format = std::ranges::find(formats, x.screen().root_depth, &xcb_format_t::depth);
    return format != formats.end() && format->depth == 24 &&
           format->bits_per_pixel == 8 * kPixelBytes &&
           setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

/// The server's answer serves as the staging texture. A box is too small for shared memory to pay.
class RootDuplication final : public Duplication {
public:
    RootDuplication(std::shared_ptr<Connection> connection, const Rect& root)
        : x_(std::move(connection)), root_(root) {}

    Rect output_rect() const override { return root_; }
    CaptureMode mode() const override { return CaptureMode::Sdr; }
    Result<void> create_staging_texture(Size) override { return {}; }

    Result<Acquired> acquire_frame(const Rect& copy_box) override {
        const auto [width, height] = copy_box.size();
        const auto request = xcb_get_image(
            x_->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x_->screen().root,
            static_cast<std::int16_t>(copy_box.left), static_cast<std::int16_t>(copy_box.top),
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), kAllPlanes);
        image_ = TRY(x_->await(xcb_get_image_reply, request));
        // Rows of 32-bit pixels need no padding in X, whose rows are padded to 32 bits at most, so
        // the pitch follows from the width.
        pitch_bytes_ = width * kPixelBytes;
        // A box of 10 by 4 pixels has a pitch of 40 bytes and needs 160. A shorter answer is
        // refused, because whoever reads the mapped rows relies on the pitch and the height of the
        // box.
        if (std::cmp_less(xcb_get_image_data_length(image_.get()), pitch_bytes_ * height)) {
            return fail("the display sent an image that is too short");
        }
        return Acquired::copied;
    }

    // Needs an acquire_frame that succeeded since the last unmap; the pointer leads into image_
    // itself.
    Result<MappedTexture> map() override {
        return MappedTexture{xcb_get_image_data(image_.get()), pitch_bytes_};
    }

    void unmap() override { image_.reset(); }

private:
    // Shared with the screen, so the capture keeps its connection even if the screen opens a new
    // one.
    std::shared_ptr<Connection> x_;
    Rect root_;
    Reply<xcb_get_image_reply_t> image_;
    std::size_t pitch_bytes_ = 0;
};

}  // namespace

Result<std::unique_ptr<Duplication>> duplicate_root(std::shared_ptr<Connection> connection,
                                                    const Rect& box) {
    const Connection& x = *connection;
    // Asked anew, because the size given at the start of the connection does not follow a resize.
    const auto size =
        TRY(x.await(xcb_get_geometry_reply, xcb_get_geometry(x.get(), x.screen().root)));
    const Rect root{0, 0, size->width, size->height};
    if (!root.holds(box)) return not_on_one_monitor();
    if (!has_bgra_pixels(x)) return fail("the display does not show 24-bit colour");
    return std::make_unique<RootDuplication>(std::move(connection), root);
}

}  // namespace qvn::os::x11
