#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "api/records/books.h"
#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

namespace qvn::app::queue {

using SharedBook = std::shared_ptr<const api::PackedBook>;

struct QueuedBook {
    SharedBook book;
    bool pending = true;  ///< Still to be uploaded.
    /// On the monotonic clock, so that setting the wall clock back does not hold the book up. Not
    /// stored: after a restart the book is due at once.
    Instant retry_at = Instant::min();
};

/// The newest book of each market, by market id.
using Books = std::map<std::string, QueuedBook>;

/// A host's folder holds the index, books.json, and books/{market}.json.gz for each market.
///
/// Books are written before the index. So a book that is newer than the index knows was queued
/// just before the program ended, and comes back pending. What cannot be read is left out.
Books load_books(const Path& host_folder);

/// Writes what differs from the disk, and gives the first file that failed with its reason. A file
/// that fails keeps its previous content; the others are still written.
Result<void> save_books(const Path& host_folder, const Books& books);

}  // namespace qvn::app::queue
