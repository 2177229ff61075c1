#include "prices/app_addon.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <tuple>

#include "base/fs.h"
#include "base/panic.h"
#include "base/text.h"
#include "os/process.h"
#include "prices/file.h"

namespace qvn::prices::lua {
namespace {

// The game holds the file open while it loads addons, so a rename can fail briefly.
constexpr fs::RenameTries kRenameTries{.count = 5, .pause = 40ms};

/// Never destroyed: a job that outlives the shutdown may still take it.
std::mutex& app_folder_lock() {
    static auto& lock = *new std::mutex;
    return lock;
}

Path toc_path(const Path& addons) {
    return addons / kAppFolder / fmt::format("{}.toc", kAppFolder);
}

bool is_number(std::string_view digits) {
    return !digits.empty() && std::ranges::all_of(digits, text::is_ascii_digit);
}

/// Whether `name` is that of a temporary file that `write_atomic` made for `file`: the file's
/// stem, then ".{process}-{count}.tmp".
bool is_temporary_of(const Path& name, const Path& file) {
    const std::string text = path_text(name);
    const std::string stem = path_text(file.stem()) + ".";
    constexpr std::string_view kEnd = ".tmp";
    if (text.size() < stem.size() + kEnd.size() || !text.starts_with(stem) ||
        !text.ends_with(kEnd)) {
        return false;
    }
    const std::string_view numbers =
        std::string_view(text).substr(stem.size(), text.size() - stem.size() - kEnd.size());
    const std::size_t dash = numbers.find('-');
    return dash != numbers.npos && is_number(numbers.substr(0, dash)) &&
           is_number(numbers.substr(dash + 1));
}

/// Removes the temporary files of writes that a kill broke off, once in each run. They are named
/// after their process, so no later write would ever reuse one. Called with the folder's lock held,
/// when no write of this process is under way.
void remove_leftovers(const Path& addons) {
    static auto& swept = *new std::set<Path>;
    const Path folder = addons / kAppFolder;
    if (!swept.insert(folder).second) return;
    const auto names = fs::list(folder);
    if (!names) return;
    const Path toc = toc_path(addons);
    const Path prices = app_prices_path(addons);
    for (const Path& name : *names) {
        const bool ours = is_temporary_of(name, toc) || is_temporary_of(name, prices);
        if (ours && fs::kind(folder / name) == fs::Kind::file) {
            std::ignore = fs::remove(folder / name);
        }
    }
}

std::string toc_text(std::string_view version) {
    return fmt::format(
        "## Interface: 16001\n"
        "## Title: Quillvane App\n"
        "## Notes: Prices from the Quillvane desktop app. Leave it enabled.\n"
        "## Dependencies: Quillvane\n"
        "## Version: {}\n"
        "\n"
        "Prices.lua\n",
        version);
}

/// A file without prices. It still tells the addon which transfers this program reads.
std::string placeholder() {
    auto text = render_file(PricesFile{}, kAppGlobal);
    if (!text) panic(describe(text.error()));
    return *std::move(text);
}

bool holds(const Path& file, std::string_view bytes) {
    const auto content = fs::read_file(file);
    return content && *content == bytes;
}

bool needs_placeholder(const Path& prices) {
    const std::string older_placeholder = fmt::format("{} = nil\n", kAppGlobal);
    return fs::kind(prices) != fs::Kind::file || holds(prices, older_placeholder);
}

Result<bool> write_if_different(const Path& file, std::string_view bytes) {
    if (holds(file, bytes)) return false;
    TRY(write_atomic(file, bytes));
    return true;
}

}  // namespace

Path app_prices_path(const Path& addons) {
    return addons / kAppFolder / "Prices.lua";
}

bool app_addon_present(const Path& addons) {
    return fs::kind(toc_path(addons)) == fs::Kind::file &&
           fs::kind(app_prices_path(addons)) == fs::Kind::file;
}

Result<bool> ensure_app_addon(const Path& addons, std::string_view version) {
    const std::lock_guard turn(app_folder_lock());
    if (fs::kind(addons / kAppFolder) == fs::Kind::link) return false;
    remove_leftovers(addons);

    const bool wrote_toc = TRY(write_if_different(toc_path(addons), toc_text(version)));
    const Path prices = app_prices_path(addons);
    if (!needs_placeholder(prices)) return wrote_toc;
    TRY(write_atomic(prices, placeholder()));
    return true;
}

Result<bool> write_app_prices(const Path& addons, std::string_view bytes) {
    const std::lock_guard turn(app_folder_lock());
    return write_if_different(app_prices_path(addons), bytes);
}

Result<void> write_atomic(const Path& target, std::string_view bytes) {
    static constinit std::atomic<std::uint64_t> writes{0};

    TRY(fs::create_folders(target.parent_path()));
    const Path temporary =
        Path(target).replace_extension(fmt::format("{}-{}.tmp", os::process_id(), writes++));
    auto replaced = fs::replace_file(target, temporary, bytes, kRenameTries);
    // Each try has a name of its own, so on a full disk the remains would pile up.
    if (!replaced) std::ignore = fs::remove(temporary);
    return replaced;
}

}  // namespace qvn::prices::lua
