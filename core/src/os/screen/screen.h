#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "os/com_error.h"
#include "os/screen/geometry.h"

/// The desktop's windows and pixels. An object from here stays on the thread that made it.
namespace qvn::os {

enum class CaptureMode {
    Auto,  ///< `Hdr` for a monitor that is in HDR, else `Sdr`.
    Sdr,   ///< A pixel is four bytes: blue, green, red, alpha.
    Hdr,   ///< A pixel is four half-precision floats: red, green, blue, alpha.
};

enum class Acquired {
    copied,
    no_new_frame,
    /// The display mode or the desktop changed. The duplication is of no further use.
    access_lost,
};

/// The staging texture as the processor sees it. The last copy starts at its first pixel.
struct MappedTexture {
    const void* pixels;
    std::size_t pitch_bytes;
};

/// The changing image of one monitor, read through a small staging texture.
class Duplication {
public:
    virtual ~Duplication() = default;

    /// Where the monitor lies on the desktop.
    virtual Rect output_rect() const = 0;

    /// Never `Auto`.
    virtual CaptureMode mode() const = 0;

    /// Comes before the first `acquire_frame`.
    virtual Result<void> create_staging_texture(Size size) = 0;

    /// Copies `copy_box` into the staging texture if the monitor shows a new image; never waits for
    /// one. The box is in the monitor's own coordinates, lies on it and fits in the texture.
    virtual Result<Acquired> acquire_frame(const Rect& copy_box) = 0;

    /// The pixels are valid until `unmap`, which must follow every success.
    virtual Result<MappedTexture> map() = 0;
    virtual void unmap() = 0;
};

enum class WindowId : std::uintptr_t {};

struct Window {
    WindowId id;
    Rect client_area;  ///< On the desktop. Empty while the window is minimised.
};

class Screen {
public:
    virtual ~Screen() = default;

    /// None when no window has this title, or when its place cannot be read.
    virtual std::optional<Window> find_window(std::string_view title) = 0;

    /// False for a window that is gone.
    virtual bool is_minimised(WindowId window) = 0;

    /// Duplicates the first monitor that holds all of `box`. The system may refuse a second
    /// duplication of a monitor while the first one lives.
    virtual Result<std::unique_ptr<Duplication>> open_duplication(const Rect& box,
                                                                  CaptureMode mode) = 0;
};

/// The refusal of a box that no one monitor shows whole.
inline std::unexpected<Error> not_on_one_monitor() {
    return com_error(kInvalidArgument, "rectangle is not on a single monitor");
}

/// The machine's own screen. One that is missing, or goes away, makes its calls fail until it is
/// back.
std::unique_ptr<Screen> system_screen();

/// Makes window and monitor coordinates physical pixels, for the whole process.
Result<void> set_dpi_awareness();

}  // namespace qvn::os
