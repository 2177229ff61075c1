#include "shell/windows/icon.h"

#include <utility>
#include <vector>

#include "base/system_error.h"

namespace quillvane::shell {

qvn::Result<Icon> make_icon(const std::optional<manifest::RgbaIcon>& image) {
    if (!image) return Icon();

    std::vector<BYTE> bgra(image->rgba.begin(), image->rgba.end());
    for (std::size_t at = 0; at + 3 < bgra.size(); at += 4) std::swap(bgra[at], bgra[at + 2]);
    // Windows wants a mask, with rows of whole words, and then goes by the alpha channel.
    const std::vector<BYTE> mask((image->width + 15) / 16 * 2 * image->height);

    Icon icon(CreateIcon(nullptr, image->width, image->height, 1, 32, mask.data(), bgra.data()));
    if (!icon) return qvn::last_system_error();
    return icon;
}

}  // namespace quillvane::shell
