#include "wow/addon.h"

#include <tuple>
#include <utility>

#include "base/log.h"
#include "base/text.h"

namespace qvn::wow::addon {
namespace {

constexpr Logger kLog{"qvn::wow::addon"};

constexpr std::string_view kFolderName = "Quillvane";
constexpr std::string_view kStagingName = "Quillvane.qvn-tmp";
constexpr std::string_view kAsideName = "Quillvane.qvn-old";
constexpr std::string_view kMarkerName = ".qvn-app-version";

Result<void> io_context(std::string_view doing, const Path& path, Result<void> outcome) {
    return context(std::move(outcome), "{} {}", doing, path);
}

Result<void> create(const Path& folder) {
    return io_context("creating", folder, fs::create_folders(folder));
}

Result<void> write(const Path& file, std::string_view content) {
    return io_context("writing", file, fs::write_durably(file, content));
}

Result<void> remove_leftover(const Path& folder) {
    return io_context("removing", folder, fs::remove_tree(folder));
}

Result<Path> path_inside(Path folder, std::string_view name) {
    for (const std::string_view step : text::split(name, '/')) {
        if (step.empty() || step == "." || step == "..") return fail("bad addon path {}", name);
        folder /= path_from_text(step);
    }
    return folder;
}

/// Flushes `folder` and every folder in it, deepest first. A file system that cannot flush a folder
/// is no reason to give up the install.
void flush_folders(const Path& folder) {
    for (const Path& name : fs::list(folder).value_or(std::vector<Path>{})) {
        if (fs::kind(folder / name) == fs::Kind::folder) flush_folders(folder / name);
    }
    std::ignore = fs::flush_folder(folder);
}

// Each file, and the names in each folder, are on the disk before the swap. Else a power cut soon
// after it could leave empty files or an empty marker, and a folder without a marker is another's,
// never to be repaired.
Result<void> stage(const Path& staging, const Bundle& bundle) {
    for (const auto& [name, content] : bundle.files) {
        const Path file = TRY(path_inside(staging, name));
        TRY(create(file.parent_path()));
        TRY(write(file, content));
    }
    TRY(write(staging / kMarkerName, bundle.id + '\n'));
    flush_folders(staging);
    return {};
}

Result<void> swap_in(const Path& staging, const Path& target, const Path& aside,
                     const Rename& rename) {
    const bool replacing = fs::target_kind(target) != fs::Kind::missing;
    if (replacing) TRY(io_context("moving aside", target, rename(target, aside)));

    auto moved = io_context("moving into place", target, rename(staging, target));
    // Before the old folder goes, so that a power cut cannot undo the swap after it has gone. The
    // new folder is in place, so a folder that cannot be flushed is no failure to report.
    if (moved) std::ignore = fs::flush_folder(target.parent_path());
    if (!replacing) return moved;
    if (!moved) {
        std::ignore = rename(aside, target);
    } else if (const auto removed = fs::remove_tree(aside); !removed) {
        kLog.warn("couldn't remove {}: {}", aside, removed.error());
    }
    return moved;
}

Result<void> replace_folder(const Path& addons, const Bundle& bundle, const Rename& rename) {
    const Path staging = addons / kStagingName;
    const Path aside = addons / kAsideName;
    TRY(create(addons));
    TRY(remove_leftover(staging));
    TRY(remove_leftover(aside));
    TRY(create(staging));

    auto outcome = stage(staging, bundle);
    if (outcome) outcome = swap_in(staging, addons / kFolderName, aside, rename);
    if (!outcome) std::ignore = fs::remove_tree(staging);
    return outcome;
}

std::unexpected<InstallError> failure(InstallError::Kind kind, std::string detail) {
    return std::unexpected(InstallError{kind, std::move(detail)});
}

}  // namespace

std::string_view AddonState::text() const {
    switch (kind) {
    case Kind::missing: return "missing";
    case Kind::ours: return "ours";
    case Kind::other: return "other";
    case Kind::linked: return "linked";
    }
    std::unreachable();
}

AddonState inspect(const Path& addons) {
    using enum AddonState::Kind;
    const Path folder = addons / kFolderName;
    const fs::Kind found = fs::kind(folder);
    if (found == fs::Kind::link) return {.kind = linked};
    if (found != fs::Kind::folder) return {.kind = missing};

    const auto read = [&](std::string_view name) {
        return fs::read_text(folder / name).value_or("");
    };
    const std::string marker(text::trim(read(kMarkerName)));
    return {.kind = marker.empty() ? other : ours,
            .marker = marker,
            .version = toc_field(read(kTocName), "Version")};
}

Result<void, InstallError> install(const Path& addons, const Bundle& bundle, const Rename& rename) {
    using enum InstallError::Kind;
    const AddonState::Kind found = inspect(addons).kind;
    if (found == AddonState::Kind::linked) return failure(linked, path_text(addons / kFolderName));
    if (found == AddonState::Kind::other) return failure(other, path_text(addons / kFolderName));

    const auto replaced = replace_folder(addons, bundle, rename);
    if (!replaced) return failure(io, replaced.error().message);
    return {};
}

}  // namespace qvn::wow::addon
