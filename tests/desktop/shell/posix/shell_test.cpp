/*
 * Checks the shell that has no window system: signals become quits, and a lock admits one instance
 * for each folder.
 */
#include "shell/shell.h"

#include <csignal>

#include "support/support.h"

namespace quillvane::shell {
namespace {

using qvn::test::must;
using qvn::test::TempFolder;

TEST(HeadlessShell, EverySignalIsAQuitEvenOneFromBeforeTheLoop) {
    const auto shell = must(build({}));
    // By default this would end the process, so build must already have taken the signal over.
    std::raise(SIGINT);

    int quits = 0;
    const auto on_quit = [&] {
        if (++quits == 1) {
            std::raise(SIGTERM);
        } else {
            shell->exit(7);
        }
    };
    EXPECT_EQ(shell->run({.on_quit = on_quit}), 7);
}

TEST(HeadlessShell, OneInstanceRunsForEachFolderThatCanHoldALock) {
    const TempFolder temp;
    EXPECT_TRUE(claim_instance({.folder = temp / "one"}));
    EXPECT_FALSE(claim_instance({.folder = temp / "one"}));
    EXPECT_TRUE(claim_instance({.folder = temp / "two"}));
    // No folder can be made below a plain file, so there is no lock, yet the program may start.
    EXPECT_TRUE(claim_instance({.folder = temp.write("file", "") / "below"}));
}

}  // namespace
}  // namespace quillvane::shell
