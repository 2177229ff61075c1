/*
 * Makes a symbolic link with POSIX symlink, throwing when that fails.
 */
#include <unistd.h>

#include "base/system_error.h"
#include "support/support.h"

void qvn::test::make_link(const Path& target, const Path& link) {
    if (symlink(target.c_str(), link.c_str()) != 0) must(Result<void>(last_system_error()));
}
