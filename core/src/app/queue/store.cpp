/*
 * Keeps one host's books as gzip files beside an index of their times and pending states. Loading
 * sets each file against the index to tell whether it still has to be uploaded; saving writes the
 * files first, then the index. Nothing here locks and temporary names are fixed, so two saves of
 * one folder must not overlap; `BookQueue` holds a mutex for that.
 */
#include "app/queue/store.h"

#include "api/gzip.h"
#include "base/fs.h"

namespace qvn::app::queue {
namespace {

constexpr std::size_t kBookCap = 32_MiB;
constexpr std::string_view kBookSuffix = ".json.gz";

Path index_file(const Path& host_folder) {
    return host_folder / "books.json";
}

Path books_folder(const Path& host_folder) {
    return host_folder / "books";
}

Path book_name(const std::string& market) {
    return path_from_text(market + std::string(kBookSuffix));
}

/// A folder that has no index yet has an empty one; none when it cannot be read.
std::optional<api::BookIndex> read_index(const Path& host_folder) {
    const auto text = fs::read_file(index_file(host_folder));
    if (!text) return text.error().not_found() ? std::optional(api::BookIndex{}) : std::nullopt;
    auto index = api::parse_index(*text);
    return index ? std::optional(*std::move(index)) : std::nullopt;
}

/// Null unless the file holds a whole book of the market that it is named for.
SharedBook read_book(const Path& file) {
    auto packed = fs::read_file(file);
    if (!packed) return nullptr;
    const auto text = api::gzip::gunzip(*packed, kBookCap);
    if (!text) return nullptr;
    const auto book = api::parse_book(*text);
    if (!book || book_name(book->market) != file.filename()) return nullptr;
    return std::make_shared<const api::PackedBook>(book->market, book->at, *std::move(packed));
}

Result<void> write_if_changed(const Path& file, std::string_view content) {
    // A failed read compares unequal, so a missing file is written.
    if (fs::read_file(file) == content) return {};
    TRY(fs::create_folders(file.parent_path()));
    // Only the last extension is swapped, so m.json.gz goes through m.json.tmp, which `load_books`
    // skips by its suffix.
    return fs::replace_file(file, Path(file).replace_extension("tmp"), content);
}

}  // namespace

Books load_books(const Path& host_folder) {
    const auto index = read_index(host_folder);
    const auto names = fs::list(books_folder(host_folder));
    // Without a readable index no book's state is known, so none is loaded. A missing index counts
    // as empty, and each readable book then comes back pending.
    if (!index || !names) return {};

    Books books;
    for (const Path& name : *names) {
        if (!path_text(name).ends_with(kBookSuffix)) continue;
        const SharedBook book = read_book(books_folder(host_folder) / name);
        if (!book) continue;

        const auto known = index->find(book->market);
        // With 100 in the index, a file from 120 is pending, one from 100 takes the stored state,
        // and one from 90 is left out.
        if (known == index->end() || book->at > known->second.at) {
            books[book->market] = {.book = book, .pending = true};
        } else if (book->at == known->second.at) {
            books[book->market] = {.book = book, .pending = known->second.pending};
        }
    }
    return books;
}

Result<void> save_books(const Path& host_folder, const Books& books) {
    Result<void> saved;
    api::BookIndex index;
    for (const auto& [market, queued] : books) {
        const Path file = books_folder(host_folder) / book_name(market);
        const auto written = write_if_changed(file, queued.book->gzip);
        if (written) {
            index[market] = {.at = queued.book->at, .pending = queued.pending};
            continue;
        }
        if (saved) saved = std::unexpected(written.error().context("{}", file));
        // The market's previous book is still on the disk, and its entry has to go on matching it.
        if (auto previous = read_index(host_folder)) index.insert(previous->extract(market));
    }

    const auto written = write_if_changed(index_file(host_folder), api::serialize_index(index));
    // An earlier book's error is kept over the index's.
    if (!written && saved) {
        saved = std::unexpected(written.error().context("{}", index_file(host_folder)));
    }
    return saved;
}

}  // namespace qvn::app::queue
