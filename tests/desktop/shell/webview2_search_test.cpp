#include "shell/webview2_search.h"

#include "support/support.h"

namespace quillvane::shell::webview2 {
namespace {

using qvn::fail;
using qvn::Path;
using testing::ElementsAre;

Path library_in(const Path& version_folder) {
    return version_folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}

/// Absolute on either platform.
Path absolute(std::string_view name) {
    return qvn::test::must(qvn::fs::absolute(qvn::path_from_text(name)));
}

const Path kMachine = absolute("programs") / "Application";
const Path kUser = absolute("local") / "Application";

TEST(RuntimeSearch, TriesTheRegistryThenEachStandardFolderFromItsHighestVersion) {
    const Search search = plan_search({
        .registered = {absolute("registered"), fail("not found"), absolute("per-user")},
        .standard = {{kMachine, std::vector<Path>{"9.0.1.1", "SetupMetrics", "10.0.0.1", "9.0.1"}},
                     {kUser, std::vector<Path>{"120.0.2210.91", "Installer"}}},
    });
    EXPECT_THAT(search.libraries,
                ElementsAre(library_in(absolute("registered")), library_in(absolute("per-user")),
                            library_in(kMachine / "10.0.0.1"), library_in(kMachine / "9.0.1.1"),
                            library_in(kMachine / "9.0.1"), library_in(kUser / "120.0.2210.91")));
}

TEST(RuntimeSearch, SaysWhyEachOtherPlaceOfferedNothing) {
    const Search search = plan_search({
        .registered = {fail("the value EBWebView of HKEY_LOCAL_MACHINE: not found"),
                       Path("relative")},
        .standard = {{kMachine, fail("not found")},
                     {kUser, std::vector<Path>{"+1.2", "1..2", "1.2a", ".1", "old-120.0"}}},
    });
    EXPECT_THAT(search.libraries, ElementsAre());
    EXPECT_THAT(
        search.misses,
        ElementsAre("the value EBWebView of HKEY_LOCAL_MACHINE: not found",
                    "relative: not an absolute path", fmt::format("{}: not found", kMachine),
                    fmt::format("{} holds no version of the runtime", kUser)));
}

}  // namespace
}  // namespace quillvane::shell::webview2
