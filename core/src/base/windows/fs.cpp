#include "base/fs.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>

#include <aclapi.h>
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

}  // namespace

Kind kind(const Path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::missing;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && stands_for_another_path(path);
    return link ? Kind::link : plain_kind(attributes);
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
    // The temporary folder is the user's own, and the new one inherits its access rights.
    std::array<std::uint8_t, kNoiseBytes> noise{};
    randombytes_buf(noise.data(), noise.size());
    Path folder = temporary_folder() / path_from_text(std::string(name_prefix) + text::hex(noise));
    TRY(create_folder(folder));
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

constexpr DWORD kRemovalAccess =
    DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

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

/// The names in an open folder, each with whether the listing shows it as a link: Wine shows one
/// there, though a handle opened on it may be its target's.
Result<std::vector<std::pair<Path, bool>>> entries_of(HANDLE folder) {
    std::vector<std::pair<Path, bool>> entries;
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
                entries.emplace_back(name, is_link(entry->FileAttributes, entry->EaSize));
            }
            if (entry->NextEntryOffset == 0) break;
            bytes += entry->NextEntryOffset;
        }
    }
}

/// The item goes when its handle is closed.
Result<void> delete_on_close(HANDLE item, DWORD attributes) {
    // Windows refuses to delete what is marked read-only.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
        FILE_BASIC_INFO basic{.FileAttributes = writable ? writable : FILE_ATTRIBUTE_NORMAL};
        TRY(checked(SetFileInformationByHandle(item, FileBasicInfo, &basic, sizeof(basic))));
    }
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    return checked(
        SetFileInformationByHandle(item, FileDispositionInfo, &disposition, sizeof(disposition)));
}

Result<void> remove_entry(const Path& path, bool listed_as_link);

/// Of a folder that is held open, so that its path leads to it until it is closed.
Result<void> remove_contents(const Path& path, HANDLE folder) {
    for (const auto& [name, link] : TRY(entries_of(folder))) TRY(remove_entry(path / name, link));
    return {};
}

Result<void> remove_entry(const Path& path, bool listed_as_link) {
    // Removed by its path, a link goes itself; should a folder have taken its place meanwhile, only
    // an empty one would go.
    if (listed_as_link) return fs::remove(path);
    const auto item = open_itself(path, kRemovalAccess);
    if (!item) return last_system_error();
    const Opened opened = TRY(examine_opened(item.get()));
    if (opened.folder()) TRY(remove_contents(path, item.get()));
    return delete_on_close(item.get(), opened.attributes);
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

    HANDLE token = nullptr;
    TRY(checked(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)));
    const windows::Handle own_token(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    TRY(checked(GetTokenInformation(token, TokenUser, user.data(), size, &size)));
    return EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) != FALSE;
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

Result<bool> remove_own_folder(const Path& folder) {
    // Asked before the folder is opened, since under Wine a handle on a link may be its target's.
    if (kind(folder) != Kind::folder) return false;
    const auto opened = open_itself(folder, kRemovalAccess | READ_CONTROL);
    if (!opened) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        return std::unexpected(system_error(static_cast<int>(error)));
    }
    // Asked of the folder that is open, not of whatever has the name by now.
    const Opened facts = TRY(examine_opened(opened.get()));
    if (!facts.folder() || !TRY(owned_by_this_user(opened.get()))) return false;
    TRY(remove_contents(folder, opened.get()));
    TRY(delete_on_close(opened.get(), facts.attributes));
    return true;
}

}  // namespace fs
}  // namespace qvn
