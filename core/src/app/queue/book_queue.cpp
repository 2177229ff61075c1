#include "app/queue/book_queue.h"

#include <algorithm>
#include <span>

#include "base/digest.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"

namespace qvn::app::queue {
namespace {

constexpr Logger kLog{"qvn::app::queue"};
constexpr Millis kBookLifetime = 24h;
constexpr Millis kRetryPause = 60s;
/// The longest rest that the service's Retry-After may ask of a book.
constexpr std::chrono::seconds kLongestRetryAfter = 1h;
constexpr std::size_t kMostBatches = 100;
/// While paired the uploader saves every 5 s, and each try of a host whose save fails writes its
/// books whole and flushes them, a megabyte or more each. So the tries rest this long after the
/// first failure, doubling up to the longest.
constexpr Duration kFirstSaveRetry = 5s;
constexpr Duration kLongestSaveRetry = 5min;

/// Gives up the pending books that are a day old, and tells whether there were any.
bool expire(Books& books, std::int64_t now) {
    bool any = false;
    for (auto& [market, queued] : books) {
        if (!queued.pending || queued.book->at > now - kBookLifetime.count()) continue;
        queued.pending = false;
        any = true;
    }
    return any;
}

/// How long a book to retry waits: a minute, or as long as the service asks when it is busy or
/// wants fewer requests.
Duration rest_after(const api::ApiResult<api::UploadAnswer>& answer) {
    if (answer || !answer.error().retry_after) return kRetryPause;
    const std::optional<std::uint16_t> status = answer.error().status;
    if (status != 429 && status != 503) return kRetryPause;
    const auto asked =
        std::min<std::uint64_t>(*answer.error().retry_after, kLongestRetryAfter.count());
    return std::max<Duration>(std::chrono::seconds(asked), kRetryPause);
}

/// How long a host rests after its `failures`th failed save in a row, 1 or more.
Duration save_rest(std::uint32_t failures) {
    constexpr std::uint32_t kDoublingsPastLongest = 6;
    const auto doublings = std::min(failures - 1, kDoublingsPastLongest);
    return std::min(kFirstSaveRetry * (1u << doublings), kLongestSaveRetry);
}

std::uint64_t count_pending(const Books& books) {
    return std::ranges::count_if(books, [](const auto& entry) { return entry.second.pending; });
}

/// With it the deepest file, uploads/{key}/books/{market}.json.tmp, fits the 260 characters that
/// Windows allows a path by default under a configuration folder of up to 144. A folder's name
/// has at most 255 everywhere.
constexpr std::size_t kLongestKey = 64;
/// A longer key keeps this much of its start, to tell whose it is, then "%" and a digest.
constexpr std::size_t kKeptOfALongKey = kLongestKey - 1 - 32;

/// Windows opens a device for these names, in any case and with any extension; "com0" and "lpt0"
/// are no devices. The variants with a superscript digit cannot occur in a key, where every
/// character beyond ASCII is a "_".
bool names_a_device(std::string_view key) {
    const std::string_view base = key.substr(0, key.find('.'));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string escaped(char c) {
    return fmt::format("%{:02X}", static_cast<unsigned char>(c));
}

}  // namespace

std::string host_key(std::string_view host) {
    std::string key;
    for (; !host.empty(); host.remove_prefix(utf8::first(host).size)) {
        const char c = host.front();
        const bool safe = (c >= 'a' && c <= 'z') || text::is_ascii_digit(c) || c == '-' || c == '.';
        key += safe ? c : '_';
    }

    // Windows opens a device for some names, and drops trailing dots, so that a name of dots alone
    // would be the uploads folder or its parent. There the first character, or each trailing dot,
    // is written as "%" and two hex digits. No other key holds a "%", so that is no real host's.
    std::string name = key;
    if (names_a_device(key)) name.replace(0, 1, escaped(key.front()));
    const std::size_t dots = name.size() - (name.find_last_not_of('.') + 1);
    name.resize(name.size() - dots);
    for (std::size_t dot = 0; dot < dots; ++dot) name += escaped('.');
    if (name.size() <= kLongestKey) return name;

    // No shorter name ends in "%" and 32 hex digits, so a long name can only meet another long
    // one, and that only when 128 bits of their digests agree.
    const auto digest = sha256(key);
    return name.substr(0, kKeptOfALongKey) + '%' + text::hex(std::span(digest).first(16));
}

BookQueue::BookQueue(const std::optional<Path>& data_folder, std::int64_t now) {
    if (!data_folder) return;
    uploads_ = *data_folder / "uploads";
    for (const Path& name : fs::list(*uploads_).value_or(std::vector<Path>{})) {
        if (!is_unicode(name)) continue;
        Books books = load_books(*uploads_ / name);
        expire(books, now);
        (*hosts_.lock())[path_text(name)].books = std::move(books);
    }
}

void BookQueue::save(const async::Clock& clock) {
    save_hosts(clock, true);
}

void BookQueue::save_now(const async::Clock& clock) {
    save_hosts(clock, false);
}

void BookQueue::save_hosts(const async::Clock& clock, bool spaced) {
    if (!uploads_) return;
    const std::lock_guard turn(saving_);

    std::map<std::string, Books> changed;
    {
        const Instant now = clock.now();
        const auto hosts = hosts_.lock();
        for (auto& [key, queue] : *hosts) {
            const bool due = !spaced || queue.new_book || queue.next_save <= now;
            if (!due || !std::exchange(queue.dirty, false)) continue;
            // A new book starts the spacing over: the cause may have passed, and it must land.
            if (std::exchange(queue.new_book, false)) queue.failures = 0;
            changed[key] = queue.books;
        }
    }
    for (const auto& [key, books] : changed) {
        const auto saved = save_books(*uploads_ / path_from_text(key), books);
        // A scanner that holds a file or a disk that is full passes, and what failed must still
        // reach the disk before a quit. While paired every pass saves, so say it once.
        const auto hosts = hosts_.lock();
        HostQueue& queue = hosts->at(key);
        if (!saved) {
            queue.dirty = true;
            queue.next_save = clock.now() + save_rest(++queue.failures);
            if (!std::exchange(queue.failing, true)) {
                kLog.warn("couldn't save the book queue of {}: {}", key, saved.error());
            }
            continue;
        }
        queue.failures = 0;
        queue.next_save = Instant::min();
        if (std::exchange(queue.failing, false)) kLog.info("saved the book queue of {} again", key);
    }
}

void BookQueue::push_book(std::string_view host, api::PackedBook book) {
    const bool queued = with_host(host, [&](HostQueue& queue) {
        QueuedBook& slot = queue.books[book.market];
        if (slot.book && slot.book->at > book.at) return false;
        slot = {.book = std::make_shared<const api::PackedBook>(std::move(book))};
        queue.dirty = true;
        queue.new_book = true;
        return true;
    });
    if (queued) pushed_.notify_one();
}

SharedBook BookQueue::next_book(std::string_view host, const async::Clock& clock) {
    const Instant now = clock.now();
    return with_host(host, [&](HostQueue& queue) {
        if (expire(queue.books, clock.now_ms())) queue.dirty = true;
        SharedBook oldest;
        for (const auto& [market, queued] : queue.books) {
            const bool due = queued.pending && queued.retry_at <= now;
            if (due && (!oldest || queued.book->at < oldest->at)) oldest = queued.book;
        }
        return oldest;
    });
}

void BookQueue::book_result(std::string_view host, const api::PackedBook& book, BookOutcome outcome,
                            const async::Clock& clock,
                            const api::ApiResult<api::UploadAnswer>& answer) {
    with_host(host, [&](HostQueue& queue) {
        if (answer) {
            queue.results.last_answer = *answer;
            queue.results.last_error.reset();
        } else {
            queue.results.last_error = fmt::format("{}", answer.error());
        }

        const auto found = queue.books.find(book.market);
        if (found == queue.books.end() || found->second.book->at != book.at) return;
        if (outcome == BookOutcome::Retry) {
            found->second.retry_at = clock.now() + rest_after(answer);
            return;
        }
        found->second.pending = false;
        queue.dirty = true;
        if (outcome == BookOutcome::Sent) queue.results.last_book_sent = clock.now_ms();
    });
}

void BookQueue::push_names(std::string_view host, api::NameBatch batch) {
    with_host(host, [&](HostQueue& queue) {
        queue.names.push_back(std::move(batch));
        while (queue.names.size() > kMostBatches) queue.names.pop_front();
    });
    pushed_.notify_one();
}

std::optional<api::NameBatch> BookQueue::pop_names(std::string_view host) {
    return with_host(host, [](HostQueue& queue) -> std::optional<api::NameBatch> {
        if (queue.names.empty()) return std::nullopt;
        api::NameBatch oldest = std::move(queue.names.front());
        queue.names.pop_front();
        return oldest;
    });
}

void BookQueue::unpop_names(std::string_view host, api::NameBatch batch) {
    with_host(host, [&](HostQueue& queue) { queue.names.push_front(std::move(batch)); });
}

void BookQueue::names_result(std::string_view host, std::size_t count,
                             const api::ApiResult<api::SeenAnswer>& answer) {
    with_host(host, [&](HostQueue& queue) {
        if (answer) {
            queue.results.names_sent += count;
        } else {
            queue.results.last_error = fmt::format("{}", answer.error());
        }
    });
}

QueueStatus BookQueue::status(std::string_view host) const {
    const auto hosts = hosts_.lock();
    const auto found = hosts->find(host_key(host));
    if (found == hosts->end()) return {};

    const HostQueue& queue = found->second;
    QueueStatus status = queue.results;
    status.books = count_pending(queue.books);
    for (const api::NameBatch& batch : queue.names) status.names += batch.items.size();
    return status;
}

std::vector<Elsewhere> BookQueue::elsewhere(std::string_view current_host) const {
    const std::string current = host_key(current_host);
    std::vector<Elsewhere> waiting;
    const auto hosts = hosts_.lock();
    for (const auto& [key, queue] : *hosts) {
        const Elsewhere entry{key, queue.names.size(), count_pending(queue.books)};
        if (key != current && entry.name_batches + entry.books > 0) waiting.push_back(entry);
    }
    return waiting;
}

}  // namespace qvn::app::queue
