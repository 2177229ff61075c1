/*
 * Runs a program to its end with files in a temporary folder as its standard streams. The input is
 * written before the start and the output read after the exit, so parent and child never have to
 * take turns. The folder lives until the result has been read.
 */
#include "support/posix/run.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/scope_exit.h"
#include "base/system_error.h"
#include "support/support.h"

namespace qvn::test {
namespace {

/// The standard streams are files in `folder`: unlike pipes, those never fill up.
Result<pid_t> spawn(std::vector<std::string>& argv, const TempFolder& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit destroy([&] { posix_spawn_file_actions_destroy(&actions); });
    const auto redirect = [&](int stream, std::string_view name, int access) {
        posix_spawn_file_actions_addopen(&actions, stream, (folder / name).c_str(), access, 0600);
    };
    redirect(STDIN_FILENO, "input", O_RDONLY);
    // The folder is new for each run, so there is no older content to truncate.
    redirect(STDOUT_FILENO, "output", O_WRONLY | O_CREAT);
    redirect(STDERR_FILENO, "errors", O_WRONLY | O_CREAT);

    std::vector<char*> words(argv.size() + 1);
    std::ranges::transform(argv, words.begin(), [](std::string& word) { return word.data(); });
    pid_t child = 0;
    // posix_spawnp returns its error number rather than setting errno, hence the use of failure
    // below.
    const int failure = posix_spawnp(&child, words[0], &actions, nullptr, words.data(), environ);
    if (failure) return std::unexpected(system_error(failure));
    return child;
}

bool succeeds(pid_t child) {
    int status = 0;
    // A signal may interrupt the wait while the child still runs, so EINTR means waiting again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // The exit code has meaning only after a normal exit; a child killed by a signal counts as
    // failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string run(std::vector<std::string> argv, std::string_view input) {
    const TempFolder folder;
    folder.write("input", input);
    if (!succeeds(must(context(spawn(argv, folder), "starting {}", argv[0])))) {
        throw std::runtime_error(fmt::format("{} failed: {}", argv[0], folder.read("errors")));
    }
    return folder.read("output");
}

}  // namespace qvn::test
