#include "base/fs.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>

#include <aclapi.h>
#include <sddl.h>
#include <sodium.h>

#include "base/scope_exit.h"
#include "base/system_error.h"
#include "base/text.h"
#include "base/windows/handle.h"
#include "base/windows/wide.h"

// Everything here asks Win32: MinGW's std::filesystem does not see links or junctions.

namespace qvn {

Path path_from_text(std::string_view text) {
    return windows::widen(text);
}

std::string path_text(const Path& path) {
    return windows::narrow(path.native());
}

bool is_unicode(const Path& path) {
    return windows::is_unicode(path.native());
}

namespace fs {
namespace {

/// The random bytes in a private folder's name, after its prefix, in lower-case hexadecimal.
constexpr std::size_t kNoiseBytes = 8;

Result<void> checked(BOOL succeeded) {
    if (!succeeded) return last_system_error();
    return {};
}

windows::Handle open(const Path& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return windows::own(
        CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
}

/// Other reparse points, such as a cloud drive's placeholders, are ordinary files and folders.
bool stands_for_another_path(const Path& reparse_point) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(reparse_point.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return true;
    FindClose(search);
    // Where the tag is withheld, the careful answer is that this is a link.
    return entry.dwReserved0 == 0 || IsReparseTagNameSurrogate(entry.dwReserved0);
}

Kind plain_kind(DWORD attributes) {
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::folder : Kind::file;
}

/// What is at `path` itself, of which `GetFileAttributesW` told `attributes`.
Kind kind_of(const Path& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::missing;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && stands_for_another_path(path);
    return link ? Kind::link : plain_kind(attributes);
}

/// The user that this process runs as, in a buffer that holds its `TOKEN_USER`.
Result<std::vector<std::byte>> this_user() {
    HANDLE token = nullptr;
    TRY(checked(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)));
    const windows::Handle own_token(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    TRY(checked(GetTokenInformation(token, TokenUser, user.data(), size, &size)));
    return user;
}

PSID sid_of(const std::vector<std::byte>& user) {
    return reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

}  // namespace

Kind kind(const Path& path) {
    return kind_of(path, GetFileAttributesW(path.c_str()));
}

Kind target_kind(const Path& path) {
    if (const Kind own = kind(path); own != Kind::link) return own;
    const auto target = open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!target || !GetFileInformationByHandle(target.get(), &facts)) return Kind::missing;
    return plain_kind(facts.dwFileAttributes);
}

Result<std::vector<Path>> list(const Path& folder) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return last_system_error();
    const ScopeExit end_search([search] { FindClose(search); });

    std::vector<Path> names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(name);
    } while (FindNextFileW(search, &entry));
    std::ranges::sort(names);
    return names;
}

Result<std::string> read_file(const Path& file) {
    const auto handle = open(file, GENERIC_READ, OPEN_EXISTING);
    if (!handle) return last_system_error();

    std::string content;
    if (LARGE_INTEGER size{}; GetFileSizeEx(handle.get(), &size)) content.reserve(size.QuadPart);
    std::array<char, 16_KiB> piece;
    for (;;) {
        DWORD size = 0;
        TRY(checked(ReadFile(handle.get(), piece.data(), piece.size(), &size, nullptr)));
        if (size == 0) return content;
        content.append(piece.data(), size);
    }
}

Result<void> rename(const Path& from, const Path& to) {
    return checked(
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

Result<void> flush_folder(const Path&) {
    // `rename` wrote the folder's entries through, so they are on the disk already.
    return {};
}

Result<void> create_folder(const Path& folder) {
    return checked(CreateDirectoryW(folder.c_str(), nullptr));
}

Result<void> remove(const Path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_system_error();
    // Windows refuses to delete what is marked read-only.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return checked(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(path.c_str())
                                                         : DeleteFileW(path.c_str()));
}

Result<Path> absolute(const Path& path) {
    if (path.native().contains(L'\0')) return std::unexpected(system_error(ERROR_INVALID_NAME));
    const DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (room == 0) return last_system_error();
    std::wstring whole(room, L'\0');
    whole.resize(GetFullPathNameW(path.c_str(), room, whole.data(), nullptr));
    return whole;
}

Path temporary_folder() {
    std::array<wchar_t, MAX_PATH + 1> buffer{};
    return std::wstring_view(buffer.data(), GetTempPathW(buffer.size(), buffer.data()));
}

Result<Path> create_private_folder(std::string_view name_prefix) {
    // The temporary folder may be shared, and what is made in it would inherit its access rights:
    // full control for this user alone, passed on to all inside, and nothing taken from above.
    const auto user = TRY(this_user());
    wchar_t* user_text = nullptr;
    TRY(checked(ConvertSidToStringSidW(sid_of(user), &user_text)));
    const ScopeExit free_user_text([user_text] { LocalFree(user_text); });
    const std::wstring rights = std::wstring(L"D:P(A;OICI;FA;;;") + user_text + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    TRY(checked(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr)));
    const ScopeExit free_descriptor([descriptor] { LocalFree(descriptor); });
    SECURITY_ATTRIBUTES security{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                 .lpSecurityDescriptor = descriptor};

    std::array<std::uint8_t, kNoiseBytes> noise{};
    randombytes_buf(noise.data(), noise.size());
    Path folder = temporary_folder() / path_from_text(std::string(name_prefix) + text::hex(noise));
    TRY(checked(CreateDirectoryW(folder.c_str(), &security)));
    return folder;
}

Result<OutputFile> OutputFile::create(const Path& file) {
    auto handle = open(file, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!handle) return last_system_error();
    return OutputFile(std::bit_cast<std::intptr_t>(handle.release()));
}

OutputFile::~OutputFile() {
    if (handle_ != kClosed) CloseHandle(std::bit_cast<HANDLE>(handle_));
}

Result<void> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        auto size = static_cast<DWORD>(std::min(bytes.size(), 16_MiB));
        TRY(checked(WriteFile(std::bit_cast<HANDLE>(handle_), bytes.data(), size, &size, nullptr)));
        bytes.remove_prefix(size);
    }
    return {};
}

Result<void> OutputFile::flush() {
    return checked(FlushFileBuffers(std::bit_cast<HANDLE>(handle_)));
}

namespace {

/// Opens what is at `path` itself, never what a link there leads to. While it is open nobody else
/// can rename or remove it, so a path through an open folder keeps its meaning.
windows::Handle open_itself(const Path& path, DWORD access) {
    return windows::own(CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

/// What removing an item needs of it, by the attributes that a listing showed. A file is opened for
/// no more, so that one which this user may delete but not read goes as well; a folder that has
/// taken a file's place meanwhile cannot be listed, and its removal fails.
DWORD removal_access(DWORD attributes) {
    DWORD access = DELETE | FILE_READ_ATTRIBUTES;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) access |= FILE_LIST_DIRECTORY;
    return access;
}

/// Whether attributes and a reparse tag make a link, as `stands_for_another_path` decides.
bool is_link(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

struct Opened {
    DWORD attributes = 0;
    bool link = false;

    bool folder() const { return !link && (attributes & FILE_ATTRIBUTE_DIRECTORY); }
};

Result<Opened> examine_opened(HANDLE item) {
    FILE_ATTRIBUTE_TAG_INFO facts{};
    TRY(checked(GetFileInformationByHandleEx(item, FileAttributeTagInfo, &facts, sizeof(facts))));
    return Opened{facts.FileAttributes, is_link(facts.FileAttributes, facts.ReparseTag)};
}

/// A name in a folder, with its attributes and whether the listing shows it as a link: Wine shows
/// one there, though a handle opened on it may be its target's.
struct Entry {
    Path name;
    DWORD attributes = 0;
    bool link = false;
};

Result<std::vector<Entry>> entries_of(HANDLE folder) {
    std::vector<Entry> entries;
    std::vector<std::uint64_t> buffer(8_KiB);
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, FileIdBothDirectoryInfo, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof(buffer[0])))) {
            if (GetLastError() == ERROR_NO_MORE_FILES) return entries;
            return last_system_error();
        }
        const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            // A reparse point's tag is where the size of its extended attributes would be.
            if (name != L"." && name != L"..") {
                entries.push_back({Path(name), entry->FileAttributes,
                                   is_link(entry->FileAttributes, entry->EaSize)});
            }
            if (entry->NextEntryOffset == 0) break;
            bytes += entry->NextEntryOffset;
        }
    }
}

/// MinGW's headers declare it only for a `_WIN32_WINNT` that no version reaches.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
static_assert(FileIdExtdDirectoryRestartInfo + 1 == kFileDispositionInfoEx);

/// Whether the answer to the disposition that does not wait means that the system knows only the
/// one that waits. Older systems, FAT drives, Wine and file systems of other makers each answer in
/// one of these ways.
bool knows_only_the_waiting_disposition(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION;
}

/// Takes the read-only mark off an open item. The right to change attributes is asked of it only
/// here, on a second handle: a user who may delete an item need not be allowed that.
Result<void> clear_read_only(HANDLE item, DWORD attributes) {
    // The item itself, not whatever has its name by now. The first handle shares no deleting, so
    // this one must.
    const auto writable_item = windows::own(ReOpenFile(
        item, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!writable_item) return last_system_error();
    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    FILE_BASIC_INFO basic{.FileAttributes = writable ? writable : FILE_ATTRIBUTE_NORMAL};
    return checked(
        SetFileInformationByHandle(writable_item.get(), FileBasicInfo, &basic, sizeof(basic)));
}

/// The item goes when its handle is closed. Its name goes at once where the system can, so that
/// its folder can go next even while an indexer or a scanner still holds the item open.
Result<void> delete_on_close(HANDLE item, DWORD attributes) {
    FILE_DISPOSITION_INFO_EX at_once{.Flags = FILE_DISPOSITION_FLAG_DELETE |
                                              FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                              FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
    if (SetFileInformationByHandle(item, kFileDispositionInfoEx, &at_once, sizeof(at_once))) {
        return {};
    }
    if (const DWORD error = GetLastError(); !knows_only_the_waiting_disposition(error)) {
        return std::unexpected(system_error(static_cast<int>(error)));
    }
    // That one refuses to delete what is marked read-only.
    if (attributes & FILE_ATTRIBUTE_READONLY) TRY(clear_read_only(item, attributes));
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    return checked(
        SetFileInformationByHandle(item, FileDispositionInfo, &disposition, sizeof(disposition)));
}

/// Whether the user that this process runs as owns the open item.
Result<bool> owned_by_this_user(HANDLE item) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (const DWORD error = GetSecurityInfo(item, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                            &owner, nullptr, nullptr, nullptr, &descriptor);
        error != ERROR_SUCCESS) {
        return std::unexpected(system_error(static_cast<int>(error)));
    }
    const ScopeExit free_descriptor([descriptor] { LocalFree(descriptor); });
    const auto user = TRY(this_user());
    return EqualSid(owner, sid_of(user)) != FALSE;
}

/// Who must own what `remove_item` removes.
enum class Owner { anyone, this_user };

Result<bool> remove_item(const Path& path, DWORD attributes, Owner owner = Owner::anyone);

/// Of a folder that is held open, so that its path leads to it until it is closed.
Result<void> remove_contents(const Path& path, HANDLE folder) {
    for (const Entry& entry : TRY(entries_of(folder))) {
        const Path item = path / entry.name;
        // Removed by its path, a link goes itself; should a folder have taken its place meanwhile,
        // only an empty one would go.
        if (entry.link) {
            TRY(fs::remove(item));
        } else {
            TRY(remove_item(item, entry.attributes));
        }
    }
    return {};
}

/// Removes the file or folder at `path`, which is not a link by its `attributes`, through a handle
/// on it. Answers whether it removed anything: not when it is missing, nor, for
/// `Owner::this_user`, when it is not a folder that this user owns.
Result<bool> remove_item(const Path& path, DWORD attributes, Owner owner) {
    const DWORD checks = owner == Owner::this_user ? READ_CONTROL : 0;
    const auto item = open_itself(path, removal_access(attributes) | checks);
    if (!item) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        return std::unexpected(system_error(static_cast<int>(error)));
    }
    // Asked of what is open, not of whatever has the name by now.
    const Opened opened = TRY(examine_opened(item.get()));
    if (owner == Owner::this_user && (!opened.folder() || !TRY(owned_by_this_user(item.get())))) {
        return false;
    }
    if (opened.folder()) TRY(remove_contents(path, item.get()));
    TRY(delete_on_close(item.get(), opened.attributes));
    return true;
}

Result<bool> remove_path(const Path& path, Owner owner) {
    // Asked before it is opened, since under Wine a handle on a link may be its target's.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const Kind found = kind_of(path, attributes);
    if (found == Kind::missing || (owner == Owner::this_user && found != Kind::folder)) {
        return false;
    }
    if (found == Kind::link) {
        TRY(fs::remove(path));
        return true;
    }
    return remove_item(path, attributes, owner);
}

}  // namespace

bool is_private_folder_name(const Path& name, std::string_view name_prefix) {
    const std::string text = path_text(name);
    if (!text.starts_with(name_prefix) || text.size() != name_prefix.size() + 2 * kNoiseBytes) {
        return false;
    }
    return std::ranges::all_of(text.substr(name_prefix.size()), [](char c) {
        return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f');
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
