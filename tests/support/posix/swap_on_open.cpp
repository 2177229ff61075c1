/*
 * Uses fanotify permission events to hold an open of the folder while a listener thread renames it
 * and puts a link in its place. The constructor sets up both descriptors before starting the
 * thread that polls them, and the destructor wakes and joins that thread before closing them.
 */
#include "support/posix/swap_on_open.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include "base/system_error.h"
#include "support/support.h"

namespace qvn::test {
namespace {

void must_succeed(int outcome) {
    if (outcome < 0) must(Result<void>(last_system_error()));
}

}  // namespace

SwapOnOpen::SwapOnOpen(Path folder, Path aside, Path target)
    : folder_(std::move(folder)), aside_(std::move(aside)), target_(std::move(target)) {
    must_succeed(group_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC));
    // FAN_ONDIR is needed for events about opening a directory itself.
    must_succeed(
        fanotify_mark(group_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, folder_.c_str()));
    must_succeed(stop_ = eventfd(0, EFD_CLOEXEC));
    listener_ = std::thread([this] { answer_opens(); });
}

SwapOnOpen::~SwapOnOpen() {
    const std::uint64_t one = 1;
    // A nonzero eventfd counter makes stop_ readable, which ends the endless poll.
    std::ignore = write(stop_, &one, sizeof(one));
    listener_.join();
    close(stop_);
    close(group_);
}

/// Each open waits for its answer, which comes after the swap.
void SwapOnOpen::answer_opens() {
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{.fd = group_, .events = POLLIN},
                                    pollfd{.fd = stop_, .events = POLLIN}};
        if (poll(waits.data(), waits.size(), -1) < 0 || waits[1].revents != 0) return;
        fanotify_event_metadata event{};
        if (read(group_, &event, sizeof(event)) != sizeof(event)) return;
        // The swap is done once, but later opens still arrive here and need an answer.
        if (!swapped_) {
            swapped_ = std::rename(folder_.c_str(), aside_.c_str()) == 0 &&
                       symlink(target_.c_str(), folder_.c_str()) == 0;
        }
        // The opener stays blocked until this is written.
        const fanotify_response allow{.fd = event.fd, .response = FAN_ALLOW};
        std::ignore = write(group_, &allow, sizeof(allow));
        // Each event brings an open descriptor that the listener owns.
        close(event.fd);
    }
}

}  // namespace qvn::test
