#include "base/fs.h"

#include <atomic>
#include <thread>

#include "base/utf8.h"

namespace qvn::fs {

Result<std::string> read_text(const Path& file) {
    auto content = read_file(file);
    if (content && !utf8::is_valid(*content)) return fail("stream did not contain valid UTF-8");
    return content;
}

Result<void> write_file(const Path& file, std::string_view content) {
    return TRY(OutputFile::create(file)).write(content);
}

namespace {

std::atomic<ReplaceWatcher*> replace_watcher = nullptr;

Result<void> write_durably(const Path& temporary, std::string_view content) {
    OutputFile output = TRY(OutputFile::create(temporary));
    TRY(output.write(content));
    return output.flush();
}

}  // namespace

Result<void> replace_file(const Path& file, const Path& temporary, std::string_view content,
                          RenameTries tries) {
    // Without the flush, a power cut soon after the rename can leave the file empty; without the
    // folder's, it can undo the rename.
    ReplaceWatcher* const watcher = replace_watcher.load();
    TRY(write_durably(temporary, content));
    if (watcher) watcher->flushed(temporary);
    for (int tried = 1;; ++tried) {
        auto renamed = fs::rename(temporary, file);
        if (renamed) break;
        if (tried >= tries.count) return renamed;
        std::this_thread::sleep_for(tries.pause);
    }
    if (watcher) watcher->renamed(temporary, file);
    // The new file is in place, so a folder that cannot be flushed is no failure to report.
    const Path folder = file.has_parent_path() ? file.parent_path() : Path(".");
    if (flush_folder(folder) && watcher) watcher->flushed_folder(folder);
    return {};
}

void watch_replaces(ReplaceWatcher* watcher) {
    replace_watcher = watcher;
}

Result<void> create_folders(const Path& folder) {
    if (folder.empty() || is_folder(folder)) return {};
    auto created = create_folder(folder);
    if (!created && created.error().not_found() && folder.has_relative_path()) {
        TRY(create_folders(folder.parent_path()));
        created = create_folder(folder);
    }
    // Another thread or process may have been quicker.
    return is_folder(folder) ? Result<void>{} : created;
}

Result<void> remove_tree(const Path& path) {
    const Kind found = kind(path);
    if (found == Kind::missing) return {};
    if (found == Kind::folder) {
        for (const Path& name : TRY(list(path))) TRY(remove_tree(path / name));
    }
    return fs::remove(path);
}

}  // namespace qvn::fs
