/*
 * Tests what is special to files on Windows: read-only marks and access lists. The access test
 * makes a private folder, collects the users whom its list lets in, and compares them with the
 * user of the current process. Failed system calls become exceptions through must_succeed(), and
 * scope guards release what the system handed out.
 */
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "base/scope_exit.h"
#include "support/support.h"

namespace qvn {
namespace {

using test::must;

void must_succeed(BOOL succeeded) {
    if (!succeeded) throw std::runtime_error(fmt::format("failed: error {}", GetLastError()));
}

TEST(Files, RemovingATreeTakesWhatIsMarkedReadOnly) {
    const test::TempFolder folder;
    const Path file = folder.write("tree/inner/file", "x");
    must_succeed(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Windows won't delete a file that is marked read-only, so the removal has to clear the mark
    // first.
    must_succeed(SetFileAttributesW((folder / "tree/inner").c_str(), FILE_ATTRIBUTE_READONLY));

    must(fs::remove_tree(folder / "tree"));

    EXPECT_EQ(fs::kind(folder / "tree"), fs::Kind::missing);
}

std::string text_of(PSID sid) {
    wchar_t* text = nullptr;
    must_succeed(ConvertSidToStringSidW(sid, &text));
    // The system allocates the text, and it has to be freed with LocalFree.
    const ScopeExit free_text([text] { LocalFree(text); });
    return path_text(text);
}

// Where the temporary folder is shared, what it passes on would let other users in. Wine keeps no
// access list of a folder but its Unix mode, and tells the owner's rights as SYSTEM's too.
TEST(Files, APrivateFolderIsForThisUserAlone) {
    const test::TempFolder temporary;
    const test::ScopedEnv variable("TMP", path_text(temporary.path()));
    const Path folder = must(fs::create_private_folder("private-"));

    PACL rights = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &rights, nullptr, &descriptor),
              ERROR_SUCCESS);
    // `rights` points into the descriptor, so this one release covers both, and it must wait until
    // the entries were read.
    const ScopeExit free_descriptor([descriptor] { LocalFree(descriptor); });
    // A null list would mean full access for everyone, not for no one.
    ASSERT_NE(rights, nullptr);
    std::vector<std::string> allowed;
    for (DWORD index = 0; index < rights->AceCount; ++index) {
        void* entry = nullptr;
        must_succeed(GetAce(rights, index, &entry));
        const auto* allowing = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // Other kinds of entry, such as denials, let nobody in.
        if (allowing->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // The SID begins at this field and runs on past the end of the struct, hence its address.
        allowed.push_back(text_of(const_cast<DWORD*>(&allowing->SidStart)));
    }

    HANDLE token = nullptr;
    must_succeed(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const ScopeExit close_token([token] { CloseHandle(token); });
    // The call writes a TOKEN_USER and, behind it, the SID it points to, so the buffer is larger
    // than the struct.
    std::array<std::byte, 256> user{};
    DWORD size = 0;
    must_succeed(GetTokenInformation(token, TokenUser, user.data(), user.size(), &size));
    const std::string me = text_of(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    constexpr std::string_view kSystem = "S-1-5-18";
    EXPECT_THAT(allowed, testing::Contains(me));
    // The list may name the system account besides the user, but nobody else.
    EXPECT_THAT(allowed, testing::Each(testing::AnyOf(me, kSystem)));
}

}  // namespace
}  // namespace qvn
