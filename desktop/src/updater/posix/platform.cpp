#include "updater/platform.h"

namespace quillvane::updater {

// Releases are made for Windows alone, so a check that finds a newer one finds no package. Since no
// installer starts, each install removes its own folder at once, and none is left for a later
// start to look for in a temporary folder that every user shares.
Platform Platform::native() {
    return {
        .key = "linux-x86_64",
        .start_installer = [](const qvn::Path&, InstallMode) -> qvn::Result<void> {
            return qvn::fail("only the Windows build has an installer");
        },
        .leaves_installers = false,
    };
}

}  // namespace quillvane::updater
