#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

/// Files and folders. Errors carry the system's text only; the caller adds the path.
namespace qvn::fs {

/// Symbolic links and, on Windows, junctions are both a `link`.
enum class Kind { missing, file, folder, link };

/// What is at `path` itself. Whatever cannot be examined counts as missing.
Kind kind(const Path& path);

/// What `path` leads to; never a `link`.
Kind target_kind(const Path& path);

inline bool is_file(const Path& path) {
    return target_kind(path) == Kind::file;
}

inline bool is_folder(const Path& path) {
    return target_kind(path) == Kind::folder;
}

/// The names in a folder, sorted.
Result<std::vector<Path>> list(const Path& folder);

Result<std::string> read_file(const Path& file);

/// `read_file`, failing unless the content is UTF-8.
Result<std::string> read_text(const Path& file);

/// Creates or empties `file` and writes to it in place.
Result<void> write_file(const Path& file, std::string_view content);

/// `write_file`, then waits until the content is on the disk.
Result<void> write_durably(const Path& file, std::string_view content);

/// How often a rename is tried, and the pause after each failure.
struct RenameTries {
    int count = 1;
    Millis pause{0};
};

/// Writes `content` durably to `temporary`, a sibling of `file`, and renames that over `file`.
/// After a failure the previous file is intact, and the temporary one may be left behind. So after
/// a power cut `file` holds either the old content or the new. A failed rename is an error of
/// `file`, which callers name; when writing `temporary` failed, the error starts with its path,
/// since the caller could not tell that from the rename.
Result<void> replace_file(const Path& file, const Path& temporary, std::string_view content,
                          RenameTries tries = {});

/// Renames a file or folder; a file replaces a file that is in its way. On Windows the rename is on
/// the disk when this returns.
Result<void> rename(const Path& from, const Path& to);

/// Waits until the entries of `folder`, such as a file just renamed into it, are on the disk. On
/// Windows, where `rename` already did so, this does nothing.
Result<void> flush_folder(const Path& folder);

/// Creates one folder, and fails when anything of that name exists.
Result<void> create_folder(const Path& folder);

/// Creates a folder and its missing parents; an existing folder is fine.
Result<void> create_folders(const Path& folder);

/// Removes a file, an empty folder, or a link but not what it leads to.
Result<void> remove(const Path& path);

/// Removes `path` with all that is in it. Never follows a link, not even one that is put in place
/// while the removal runs: a link is removed as itself. A missing path is fine.
Result<void> remove_tree(const Path& path);

/// Resolves against the current folder and folds "." and ".." without looking at the disk.
Result<Path> absolute(const Path& path);

Path temporary_folder();

/// Creates a folder that did not exist before, in the temporary folder, for this user alone.
Result<Path> create_private_folder(std::string_view name_prefix);

/// A file open for unbuffered writing.
class OutputFile {
public:
    /// Creates or empties `file`.
    static Result<OutputFile> create(const Path& file);

    OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    Result<void> write(std::string_view bytes);

    /// Waits until what was written is on the disk.
    Result<void> flush();

private:
    static constexpr std::intptr_t kClosed = -1;

    explicit OutputFile(std::intptr_t handle) : handle_(handle) {}

    std::intptr_t handle_;
};

/// Whether `name` has the form of the folders that `create_private_folder` makes with
/// `name_prefix`: that prefix and a random part, nothing more.
bool is_private_folder_name(const Path& name, std::string_view name_prefix);

/// `remove_tree` of `folder` when it is a folder (not a link) that this user owns; answers false,
/// leaving it, when it is not, or is missing.
Result<bool> remove_own_folder(const Path& folder);

}  // namespace qvn::fs
