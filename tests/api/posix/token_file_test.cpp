/*
 * Checks how the token store keeps a token as a file on POSIX systems: its permissions, and what
 * remains after a failure.
 */
#include <sys/stat.h>

#include "api/token_store.h"
#include "base/scope_exit.h"
#include "support/support.h"

namespace qvn::api {
namespace {

using test::error_of;
using test::must;

// Contains the host of kBase, so the two must change together.
constexpr std::string_view kFile = "localhost:1.quillvane.token";
const ServiceBase kBase{.origin = "http://localhost:1", .host = "localhost:1"};

TEST(TokenFile, IsForItsOwnerAloneWhateverWasThereBefore) {
    // With a mask of 0 the system takes no permission bits away, so the 0600 below must come from
    // the store itself. The mask belongs to the whole process and is put back at the end.
    const ScopeExit restore([previous = umask(0)] { umask(previous); });
    const test::TempFolder folder;
    const Path file = folder.write(kFile, "readable by all");

    must(system_token_store(folder.path(), std::nullopt)->save(kBase, "s3cret"));

    struct stat status{};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600);
    EXPECT_EQ(folder.read(kFile), "s3cret");
}

TEST(TokenFile, LeavesNoCopyBehindWhenItCannotBeReplaced) {
    const test::TempFolder folder;
    // Makes the token's own path a folder with something in it, which can be neither replaced by a
    // file nor deleted like one.
    folder.write(fmt::format("{}/in the way", kFile), "");
    const auto store = system_token_store(folder.path(), std::nullopt);

    EXPECT_THAT(error_of(store->save(kBase, "s3cret")),
                testing::StartsWith("saving the device token failed: "));
    EXPECT_THAT(error_of(store->remove(kBase)),
                testing::StartsWith("deleting the device token failed: "));
    EXPECT_EQ(store->load(kBase), std::nullopt);
    // A temporary file with the token in it would show up in this list.
    EXPECT_EQ(must(fs::list(folder.path())), std::vector<Path>{kFile});
}

}  // namespace
}  // namespace qvn::api
