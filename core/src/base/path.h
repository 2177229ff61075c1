#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace qvn {

/// Used for joining and splitting only; base/fs.h does what touches the disk.
using Path = std::filesystem::path;

/// The path that a UTF-8 text names.
Path path_from_text(std::string_view text);

/// A path as UTF-8, with U+FFFD for whatever is not valid Unicode. `fmt` shows paths this way too.
std::string path_text(const Path& path);

/// Whether `path_text` loses nothing.
bool is_unicode(const Path& path);

}  // namespace qvn

template <>
struct fmt::formatter<qvn::Path> : fmt::formatter<std::string_view> {
    auto format(const qvn::Path& path, format_context& out) const {
        return formatter<std::string_view>::format(qvn::path_text(path), out);
    }
};
