#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.h"
#include "api/records/names.h"
#include "app/queue/store.h"
#include "async/clock.h"
#include "async/notify.h"
#include "base/guarded.h"

namespace qvn::app::queue {

enum class BookOutcome {
    Sent,
    Retry,    ///< Offer it again after a rest.
    Dropped,  ///< The service refused it for good.
};

/// How uploading to one host stands.
struct QueueStatus {
    std::uint64_t books = 0;  ///< Waiting.
    std::uint64_t names = 0;  ///< Waiting.
    std::uint64_t names_sent = 0;
    std::optional<std::int64_t> last_book_sent;
    std::optional<api::UploadAnswer> last_answer;
    std::optional<std::string> last_error;
};

/// Work that waits for a host that is not the one in use.
struct Elsewhere {
    std::string host_key;
    std::uint64_t name_batches = 0;
    std::uint64_t books = 0;

    bool operator==(const Elsewhere&) const = default;
};

/// A host as a folder's name that Windows can hold too: each character but a-z, 0-9, "-" and "."
/// becomes "_". Then the first character of a device's name (as in "nul" or "aux.example") and each
/// trailing dot are written as "%" and two hex digits, as in "%2E", and a name of more than 64
/// characters keeps its first 31 and ends in "%" and 32 hex digits of the unescaped name's SHA-256.
///
/// Earlier versions wrote every name unescaped. On Linux the folders of the hosts named like a
/// device, those that end in a dot and the long ones are therefore still there under their old
/// names, and show as waiting elsewhere.
std::string host_key(std::string_view host);

/// What waits to be uploaded to each service host: the newest order book of each market, which is
/// mirrored on disk, and batches of item names, which are not. A book's age and the times shown
/// are Unix ms; its rest before another try counts on the monotonic clock. Any thread may call it.
class BookQueue {
public:
    /// Loads what is stored under `data_folder`. Without a folder the queue lives in memory alone.
    BookQueue(const std::optional<Path>& data_folder, std::int64_t now);

    /// Writes the hosts that changed. Blocks on the disk. A host whose save fails is written again
    /// at the first save 5 s later, then 10 s after that, doubling up to five minutes, and at once
    /// when it has a new book. A warning says when its saves start failing, and an info line when
    /// one succeeds again.
    void save(const async::Clock& clock);

    /// `save`, with every host that changed written at once: the last save before the core stops.
    void save_now(const async::Clock& clock);

    /// Happens when a book or a batch has been pushed.
    async::Event notified() { return pushed_.notified(); }

    /// Takes the place of the market's book, unless that one is newer.
    void push_book(std::string_view host, api::PackedBook book);

    /// The oldest book that is due, or null. It stays pending until its result is in. Books that
    /// have waited for a day are given up.
    SharedBook next_book(std::string_view host, const async::Clock& clock);

    /// Records the service's answer, and the outcome unless the book was replaced meanwhile. A book
    /// to retry rests for a minute, or as long as a 429's or 503's Retry-After asks, up to an hour.
    void book_result(std::string_view host, const api::PackedBook& book, BookOutcome outcome,
                     const async::Clock& clock, const api::ApiResult<api::UploadAnswer>& answer);

    /// Beyond 100 batches, the oldest is dropped.
    void push_names(std::string_view host, api::NameBatch batch);
    std::optional<api::NameBatch> pop_names(std::string_view host);
    /// Puts a popped batch back at the front, and wakes nobody.
    void unpop_names(std::string_view host, api::NameBatch batch);
    void names_result(std::string_view host, std::size_t count,
                      const api::ApiResult<api::SeenAnswer>& answer);

    QueueStatus status(std::string_view host) const;

    /// Ascending by host key.
    std::vector<Elsewhere> elsewhere(std::string_view current_host) const;

private:
    struct HostQueue {
        Books books;
        std::deque<api::NameBatch> names;
        QueueStatus results;         ///< All but the counts of what waits.
        bool dirty = false;          ///< The books differ from the disk.
        bool new_book = false;       ///< Pushed since a save last took the books.
        bool failing = false;        ///< Its last save failed, and that has been logged.
        std::uint32_t failures = 0;  ///< Failed saves in a row, counted from its last new book.
        /// A failing host is not written before, unless it has a new book.
        Instant next_save = Instant::min();
    };

    void save_hosts(const async::Clock& clock, bool spaced);

    /// Runs `use` on the host's queue, under the lock.
    template <class Use>
    auto with_host(std::string_view host, Use use) {
        return use((*hosts_.lock())[host_key(host)]);
    }

    std::optional<Path> uploads_;
    Guarded<std::map<std::string, HostQueue>> hosts_;
    /// Held from a save's snapshot to its last write, so an older one never lands over a newer.
    std::mutex saving_;
    async::Notify pushed_;
};

}  // namespace qvn::app::queue
