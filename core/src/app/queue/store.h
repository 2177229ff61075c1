#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "api/records/books.h"
#include "base/path.h"

namespace qvn::app::queue {

using SharedBook = std::shared_ptr<const api::PackedBook>;

struct QueuedBook {
    SharedBook book;
    bool pending = true;        ///< Still to be uploaded.
    std::int64_t retry_at = 0;  ///< Unix ms; not stored.
};

/// The newest book of each market, by market id.
using Books = std::map<std::string, QueuedBook>;

/// A host's folder holds the index, books.json, and books/{market}.json.gz for each market.
///
/// Books are written before the index. So a book that is newer than the index knows was queued
/// just before the program ended, and comes back pending. What cannot be read is left out.
Books load_books(const Path& host_folder);

/// Writes what differs from the disk. A file that fails is logged and keeps its previous content;
/// the others are still written.
void save_books(const Path& host_folder, const Books& books);

}  // namespace qvn::app::queue
