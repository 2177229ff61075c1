#include "base/fs.h"

#include <thread>
#include <tuple>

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

Result<void> write_durably(const Path& file, std::string_view content) {
    OutputFile output = TRY(OutputFile::create(file));
    TRY(output.write(content));
    return output.flush();
}

Result<void> replace_file(const Path& file, const Path& temporary, std::string_view content,
                          RenameTries tries) {
    // Without the flush, a power cut soon after the rename can leave the file empty; without the
    // folder's, it can undo the rename.
    TRY(context(write_durably(temporary, content), "{}", temporary));
    for (int tried = 1;; ++tried) {
        auto renamed = fs::rename(temporary, file);
        if (renamed) break;
        if (tried >= tries.count) return renamed;
        std::this_thread::sleep_for(tries.pause);
    }
    // The new file is in place, so a folder that cannot be flushed is no failure to report.
    std::ignore = flush_folder(file.has_parent_path() ? file.parent_path() : Path("."));
    return {};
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

}  // namespace qvn::fs
