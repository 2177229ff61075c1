#include "updater/platform.h"

namespace quillvane::updater {

// Releases are made for Windows alone, so a check that finds a newer one finds no package.
Platform Platform::native() {
    return {
        .key = "linux-x86_64",
        .start_installer = [](const qvn::Path&, InstallMode) -> qvn::Result<void> {
            return qvn::fail("only the Windows build has an installer");
        },
    };
}

}  // namespace quillvane::updater
