// Under Wine the owner of a file is told by its Unix owner: this user, or someone else.

#include <windows.h>

#include "../fixture.h"
#include "base/scope_exit.h"
#include "base/system_error.h"
#include "base/windows/wide.h"

namespace quillvane::updater {
namespace {

namespace fs = qvn::fs;
using qvn::Path;
using qvn::test::must;

std::string unix_name(const Path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // Only Wine's kernel32 exports this function. On Windows itself the lookup gives null, and the
    // test stops with the error below.
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name");
    char* const name =
        found ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(found))(path.c_str()) : nullptr;
    if (!name) throw std::runtime_error("this test runs under Wine");
    // Wine allocates the name on the process heap and leaves it to the caller to free. The
    // returned string is built before this guard runs, so it copies memory that is still valid.
    const qvn::ScopeExit release([name] { HeapFree(GetProcessHeap(), 0, name); });
    return name;
}

/// Gives `folder` to another user, by Linux's own chown, which leaves a file beside it when done.
void give_away(const Path& folder) {
    const std::string unix_folder = unix_name(folder);
    // The line is a mutable string because `CreateProcessW` may write to it. With `&&` the marker
    // appears only after chown has succeeded, so whoever sees it knows that the owner has changed.
    std::wstring line = qvn::windows::widen(
        fmt::format(R"(sh -c "chown 65534 '{0}' && touch '{0}.given'")", unix_folder));
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(LR"(Z:\bin\sh)", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        must(qvn::Result<void>(qvn::last_system_error()));
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    // A Unix process cannot be waited for.
    const Path given = folder.parent_path() / (folder.filename().native() + L".given");
    // Waiting for the marker matters: a test that went on too early would find the folder still
    // belonging to this user.
    if (!qvn::test::eventually([&given] { return fs::kind(given) != fs::Kind::missing; })) {
        throw std::runtime_error("chown did not run");
    }
}

using OldDownloads = UpdaterFixture;

TEST_F(OldDownloads, OnlyTheFoldersOfThisUserGo) {
    const qvn::test::TempFolder temporary;
    const qvn::test::ScopedEnv temporary_variable("TMP", qvn::path_text(temporary.path()));
    platform.leaves_installers = true;
    const Path ours = must(fs::create_private_folder("quillvane-update-"));
    must(fs::write_file(ours / "quillvane-setup.exe", "MZ"));
    const Path theirs = must(fs::create_private_folder("quillvane-update-"));
    must(fs::write_file(theirs / "quillvane-setup.exe", "MZ"));
    // Names and contents are of the same form in both folders, so the owner is all that can tell
    // them apart.
    give_away(theirs);

    updater().remove_old_downloads();

    EXPECT_EQ(fs::kind(ours), fs::Kind::missing);
    // Looking for the file, not just the folder, also catches a removal that emptied the folder
    // and then failed.
    EXPECT_TRUE(fs::is_file(theirs / "quillvane-setup.exe"));
}

}  // namespace
}  // namespace quillvane::updater
