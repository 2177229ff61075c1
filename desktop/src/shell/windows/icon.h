#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "base/result.h"
#include "manifest/icon.h"

namespace quillvane::shell {

struct DestroyOwnIcon {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};

using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, DestroyOwnIcon>;

/// Empty when there is no image.
qvn::Result<Icon> make_icon(const std::optional<manifest::RgbaIcon>& image);

}  // namespace quillvane::shell
