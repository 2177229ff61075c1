#include "support/posix/disk_steps.h"

#include <optional>
#include <stdexcept>

#include <dlfcn.h>
#include <sys/stat.h>

#include "base/guarded.h"

namespace qvn::test {
namespace {

struct Recording {
    Path base;
    std::vector<std::string> steps;
};

/// Never destroyed, since another thread may still flush a file while the program exits.
Guarded<std::optional<Recording>>& recording() {
    static auto* const recording = new Guarded<std::optional<Recording>>;
    return *recording;
}

/// `path` made absolute, with its folder named as the system names it.
Path resolved(const char* path) {
    std::error_code ignored;
    const Path whole = std::filesystem::absolute(path, ignored);
    return std::filesystem::weakly_canonical(whole.parent_path(), ignored) / whole.filename();
}

/// `path` relative to the folder recorded, or nothing when it lies outside it.
std::optional<std::string> inside(const Recording& recording, const Path& path) {
    const Path relative = path.lexically_relative(recording.base);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return path_text(relative);
}

void saw_flush(int descriptor) {
    const auto locked = recording().lock();
    struct stat status{};
    if (!*locked || fstat(descriptor, &status) != 0) return;
    std::error_code ignored;
    const Path flushed =
        std::filesystem::read_symlink(fmt::format("/proc/self/fd/{}", descriptor), ignored);
    const auto path = inside(**locked, flushed);
    if (!path) return;
    // With its size, since a flush of the file before it was written proves nothing.
    (*locked)->steps.push_back(S_ISDIR(status.st_mode)
                                   ? "flush folder " + *path
                                   : fmt::format("flush {} ({} bytes)", *path, status.st_size));
}

void saw_rename(const char* from, const char* to) {
    const auto locked = recording().lock();
    if (!*locked) return;
    const auto old_path = inside(**locked, resolved(from));
    const auto new_path = inside(**locked, resolved(to));
    if (old_path && new_path) {
        (*locked)->steps.push_back(fmt::format("rename {} {}", *old_path, *new_path));
    }
}

/// The C library's own `name`, which the definitions below stand in front of.
template <class Function>
Function* library(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

DiskSteps::DiskSteps(const Path& base) {
    const auto locked = recording().lock();
    if (*locked) throw std::logic_error("disk steps are recorded already");
    *locked = Recording{std::filesystem::weakly_canonical(base), {}};
}

DiskSteps::~DiskSteps() {
    recording().lock()->reset();
}

std::vector<std::string> DiskSteps::steps() const {
    return (*recording().lock())->steps;
}

}  // namespace qvn::test

// The C library's flush and rename, each recorded once it has succeeded: a test proves a step only
// by seeing the system take it. They are in the file of `DiskSteps`, so that every test program
// that uses it has them.

extern "C" int fsync(int descriptor) {
    static const auto flush = qvn::test::library<int(int)>("fsync");
    const int outcome = flush(descriptor);
    if (outcome == 0) qvn::test::saw_flush(descriptor);
    return outcome;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto move = qvn::test::library<int(const char*, const char*)>("rename");
    const int outcome = move(from, to);
    if (outcome == 0) qvn::test::saw_rename(from, to);
    return outcome;
}
