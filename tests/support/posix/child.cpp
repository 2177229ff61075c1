/*
 * Starts a program with one end of a socket pair as its standard input and output, and keeps the
 * other end for both directions: writes go straight to the socket, reads through a buffered
 * stream.
 */
#include "support/posix/child.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvn::test {

Child::Child(std::vector<std::string> argv) : name_(argv.at(0)) {
    // The extra element stays null and ends the list for execvp.
    std::vector<char*> words(argv.size() + 1);
    std::ranges::transform(argv, words.begin(), [](std::string& word) { return word.data(); });
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0 ||
        (id_ = fork()) < 0) {
        throw std::runtime_error("cannot start " + name_);
    }
    const auto [ours, theirs] = ends;
    if (id_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(theirs, STDIN_FILENO);
        dup2(theirs, STDOUT_FILENO);
        execvp(words[0], words.data());
        // Reached only when execvp fails; the parent then reads end of file. _exit skips the exit
        // handlers and stream buffers copied from the parent.
        _exit(EXIT_FAILURE);
    }
    // Were this end left open here, read_line would never see the child's end of file.
    close(theirs);
    link_ = fdopen(ours, "r");
}

Child::~Child() {
    kill(id_, SIGTERM);
    std::fclose(link_);
    TEMP_FAILURE_RETRY(waitpid(id_, nullptr, 0));
}

void Child::write_line(std::string_view line) {
    const std::string whole = std::string(line) + '\n';
    // MSG_NOSIGNAL turns a write to an ended child into an error instead of a SIGPIPE.
    if (send(fileno(link_), whole.data(), whole.size(), MSG_NOSIGNAL) != std::ssize(whole)) {
        throw std::runtime_error(name_ + " takes no more input");
    }
}

std::string Child::read_line() {
    std::string line;
    for (int c = std::fgetc(link_); c != '\n'; c = std::fgetc(link_)) {
        if (c == EOF) throw std::runtime_error(name_ + " is missing, or has ended");
        line += static_cast<char>(c);
    }
    return line;
}

}  // namespace qvn::test
