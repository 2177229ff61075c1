/*
 * Checks which places are tried for the web view runtime, and in what order, without making any of
 * them on disk. Registry values and folder listings go into plan_search as plain data, and places
 * turns each result into text, so that one list shows the libraries and the failures in sequence.
 */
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
    // A literal such as "/programs" names no drive and so isn't absolute on Windows. Resolving
    // against the current folder works on both.
    return qvn::test::must(qvn::fs::absolute(qvn::path_from_text(name)));
}

/// Where the runtime's installer puts it, under a programs folder.
const Path kApplication = Path("Microsoft") / "EdgeWebView" / "Application";
const Path kMachine = absolute("programs") / "Application";
const Path kUser = absolute("local") / "Application";

/// A place as the tests compare it: the library to try, or the reason that there is none.
std::vector<std::string> places(const Installs& installs) {
    std::vector<std::string> texts;
    for (const auto& place : plan_search(installs)) {
        texts.push_back(place ? qvn::path_text(*place) : "no: " + place.error().message);
    }
    return texts;
}

std::string library_at(const Path& version_folder) {
    return qvn::path_text(library_in(version_folder));
}

TEST(RuntimeSearch, TriesTheRegistryThenEachStandardFolderFromItsHighestVersion) {
    EXPECT_THAT(places({
                    .registered = {absolute("registered"), fail("not found"), absolute("per-user")},
                    .standard = {{kMachine, std::vector<Path>{"9.0.1.1", "SetupMetrics", "10.0.0.1",
                                                              "9.0.1"}},
                                 {kUser, std::vector<Path>{"120.0.2210.91", "Installer"}}},
                }),
                ElementsAre(library_at(absolute("registered")), "no: not found",
                            library_at(absolute("per-user")), library_at(kMachine / "10.0.0.1"),
                            library_at(kMachine / "9.0.1.1"), library_at(kMachine / "9.0.1"),
                            library_at(kUser / "120.0.2210.91")));
}

// Each name under kUser is almost a version, and together they give one reason for the folder. A
// relative folder is refused even though it lists a good version, since the current folder would
// otherwise decide which library is loaded.
TEST(RuntimeSearch, SaysWhyEachOtherPlaceHasNone) {
    EXPECT_THAT(
        places({
            .registered = {Path("relative")},
            .standard = {{kMachine, fail("not found")},
                         {kUser, std::vector<Path>{"+1.2", "1..2", "1.2a", ".1", "v120.0"}},
                         // From an empty variable, and from a relative one.
                         {kApplication, std::vector<Path>{"120.0.2210.91"}},
                         {Path("local") / kApplication, std::vector<Path>{"120.0.2210.91"}}},
        }),
        ElementsAre("no: relative: not an absolute path",
                    fmt::format("no: {}: not found", kMachine),
                    fmt::format("no: {} holds no version of the runtime", kUser),
                    fmt::format("no: {}: not an absolute path", kApplication),
                    fmt::format("no: {}: not an absolute path", Path("local") / kApplication)));
}

}  // namespace
}  // namespace quillvane::shell::webview2
