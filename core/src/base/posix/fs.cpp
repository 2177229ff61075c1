#include "base/fs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/scope_exit.h"
#include "base/system_error.h"
#include "base/text.h"
#include "base/utf8.h"

namespace qvn {

Path path_from_text(std::string_view text) {
    return text;
}

std::string path_text(const Path& path) {
    return utf8::lossy(path.native());
}

bool is_unicode(const Path& path) {
    return utf8::is_valid(path.native());
}

namespace fs {
namespace {

/// What `mkdtemp` replaces with as many letters or digits, after a private folder's prefix.
constexpr std::string_view kRandomPart = "XXXXXX";

Result<void> checked(int outcome) {
    if (outcome != 0) return last_system_error();
    return {};
}

Kind examine(const Path& path, int flags) {
    struct stat status{};
    if (fstatat(AT_FDCWD, path.c_str(), &status, flags) != 0) return Kind::missing;
    if (S_ISLNK(status.st_mode)) return Kind::link;
    return S_ISDIR(status.st_mode) ? Kind::folder : Kind::file;
}

}  // namespace

Kind kind(const Path& path) {
    return examine(path, AT_SYMLINK_NOFOLLOW);
}

Kind target_kind(const Path& path) {
    return examine(path, 0);
}

Result<std::vector<Path>> list(const Path& folder) {
    DIR* const listing = opendir(folder.c_str());
    if (!listing) return last_system_error();
    const ScopeExit close_listing([listing] { closedir(listing); });

    std::vector<Path> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::ranges::sort(names);
    return names;
}

Result<std::string> read_file(const Path& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return last_system_error();
    const ScopeExit close_file([descriptor] { close(descriptor); });

    std::string content;
    if (struct stat status{}; fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        content.reserve(status.st_size);
    }
    std::array<char, 16_KiB> piece;
    for (;;) {
        const ssize_t size = TEMP_FAILURE_RETRY(read(descriptor, piece.data(), piece.size()));
        if (size < 0) return last_system_error();
        if (size == 0) return content;
        content.append(piece.data(), size);
    }
}

Result<void> rename(const Path& from, const Path& to) {
    return checked(std::rename(from.c_str(), to.c_str()));
}

Result<void> flush_folder(const Path& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return last_system_error();
    const ScopeExit close_folder([descriptor] { close(descriptor); });
    return checked(fsync(descriptor));
}

Result<void> create_folder(const Path& folder) {
    return checked(mkdir(folder.c_str(), 0777));
}

Result<void> remove(const Path& path) {
    return checked(std::remove(path.c_str()));
}

Result<Path> absolute(const Path& path) {
    std::error_code error;
    const Path whole = std::filesystem::absolute(path, error);
    if (error) return std::unexpected(system_error(error.value()));
    return whole.lexically_normal();
}

Path temporary_folder() {
    const char* const named = std::getenv("TMPDIR");
    return named ? named : "/tmp";
}

Result<Path> create_private_folder(std::string_view name_prefix) {
    std::string pattern = temporary_folder() / fmt::format("{}{}", name_prefix, kRandomPart);
    if (!mkdtemp(pattern.data())) return last_system_error();
    return pattern;
}

Result<OutputFile> OutputFile::create(const Path& file) {
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return last_system_error();
    return OutputFile(descriptor);
}

OutputFile::~OutputFile() {
    if (handle_ != kClosed) close(static_cast<int>(handle_));
}

Result<void> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t size =
            TEMP_FAILURE_RETRY(::write(static_cast<int>(handle_), bytes.data(), bytes.size()));
        if (size < 0) return last_system_error();
        bytes.remove_prefix(size);
    }
    return {};
}

Result<void> OutputFile::flush() {
    return checked(fsync(static_cast<int>(handle_)));
}

namespace {

/// Opens the folder `name` in `parent` itself: a link of that name fails with ELOOP or ENOTDIR.
int open_folder_at(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// The names in an open folder. The listing is closed before anything is removed, since removing
/// while reading could skip entries, and a deep tree would hold two descriptors a level.
Result<std::vector<std::string>> names_in(int folder) {
    const int duplicate = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return last_system_error();
    DIR* const listing = fdopendir(duplicate);
    if (!listing) {
        const auto error = last_system_error();
        close(duplicate);
        return error;
    }
    const ScopeExit close_listing([listing] { closedir(listing); });

    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return last_system_error();
    return names;
}

/// Who must own what `remove_entry_at` removes.
enum class Owner { anyone, this_user };

Result<bool> remove_entry_at(int parent, const char* name, Owner owner = Owner::anyone);

Result<void> empty_folder(int folder) {
    for (const std::string& name : TRY(names_in(folder)))
        TRY(remove_entry_at(folder, name.c_str()));
    return {};
}

/// Removes the entry `name` of the open folder `parent`, by names relative to open folders only,
/// so that a link put in place of a folder on the way is never walked through. Answers whether it
/// removed anything: not when the entry is missing, nor, for `Owner::this_user`, when it is not a
/// folder that this user owns.
Result<bool> remove_entry_at(int parent, const char* name, Owner owner) {
    const int folder = open_folder_at(parent, name);
    if (folder < 0) {
        if (errno == ENOENT) return false;
        // A file, or a link, which goes as itself.
        if (errno != ENOTDIR && errno != ELOOP) return last_system_error();
        if (owner == Owner::this_user) return false;
        TRY(checked(unlinkat(parent, name, 0)));
        return true;
    }
    const ScopeExit close_folder([folder] { close(folder); });
    if (owner == Owner::this_user) {
        // Asked of the folder that is open, not of whatever has the name by now.
        struct stat status{};
        if (fstat(folder, &status) != 0) return last_system_error();
        if (status.st_uid != geteuid()) return false;
    }
    TRY(empty_folder(folder));
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0) {
        // The folder was moved away, and something else, such as a link, given its name.
        if (errno != ENOTDIR) return last_system_error();
        TRY(checked(unlinkat(parent, name, 0)));
    }
    return true;
}

/// `remove_entry_at` of the last name of `path`, in the folder that the rest leads to.
Result<bool> remove_path(const Path& path, Owner owner) {
    const Path named = path.has_filename() ? path : path.parent_path();
    const Path parent_path = named.has_parent_path() ? named.parent_path() : Path(".");
    const int parent = open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        return last_system_error();
    }
    const ScopeExit close_parent([parent] { close(parent); });
    return remove_entry_at(parent, named.filename().c_str(), owner);
}

}  // namespace

bool is_private_folder_name(const Path& name, std::string_view name_prefix) {
    const std::string_view text = name.native();
    if (!text.starts_with(name_prefix) || text.size() != name_prefix.size() + kRandomPart.size()) {
        return false;
    }
    return std::ranges::all_of(text.substr(name_prefix.size()), [](char c) {
        return text::is_ascii_letter(c) || text::is_ascii_digit(c);
    });
}

Result<void> remove_tree(const Path& path) {
    TRY(remove_path(path, Owner::anyone));
    return {};
}

Result<bool> remove_own_folder(const Path& folder) {
    return remove_path(folder, Owner::this_user);
}

}  // namespace fs
}  // namespace qvn
