/*
 * Carries what the capture channel publishes into the upload queue. A coroutine waits for a new
 * snapshot, takes the books and catalogues out of it and hands them to one blocking job. That job
 * builds an `Intake`, which filters the records and queues them under the host of the service, and
 * then saves the queue once for the whole batch.
 */
#include "app/upload/capture_task.h"

#include "app/queue/build_upload.h"
#include "app/status_updates.h"
#include "base/log.h"
#include "strip/item_key.h"

namespace qvn::app::uploader {
namespace {

constexpr Logger kLog{"qvn::app::uploader"};
constexpr std::size_t kNamesPerBatch = 5000;

// Codes other than 1 and 2 give none, and `take` then drops the book before it is recorded.
std::optional<Faction> faction_of(const strip::DecodedBook& book) {
    if (book.faction == 1) return Faction::alliance;
    if (book.faction == 2) return Faction::horde;
    return std::nullopt;
}

/// Takes in the records of one snapshot, all under the same settings.
class Intake {
public:
    explicit Intake(App& app)
        : app_(app), config_(app.config()), host_(api::client::service_base(config_).host) {}

    void take(strip::DecodedBook book) const {
        const auto faction = faction_of(book);
        if (!faction) return;
        record_book(app_, book);
        if (!config_.upload) return;

        const Millis at = std::chrono::seconds(book.at);
        auto upload = queue::build_upload(market_id(*faction, config_.ruleset), at.count(),
                                          book.complete, book.entries);
        if (!upload) {
            return kLog.warn("an order book too big (or empty) for an upload was left out");
        }
        upload->bid_entries = std::move(book.bid_rows);
        app_.queue.push_book(host_, upload->pack());
    }

    void take(const strip::DecodedCatalogue& seen) const {
        const auto known = app_.catalogue.sent_names(host_);
        if (known && catalogue::build_is_newer(seen.build, known->build)) {
            // `catalogue::run` waits on this tick. It is bumped ahead of the upload check, so a
            // newer build prompts it with uploading off too.
            async::bump_tick(app_.catalogue_tick);
        }
        if (!config_.upload) return;

        std::vector<strip::CatalogueEntry> batch;
        const auto flush = [&] {
            app_.queue.push_names(host_, {seen.build, std::exchange(batch, {})});
        };
        for (const strip::CatalogueEntry& entry : seen.entries) {
            if (!strip::item_key::is_valid(entry.key)) continue;
            if (catalogue::name_is_new(known, entry)) batch.push_back(entry);
            // 12,000 new names go out as 5,000, 5,000 and, after the loop, 2,000. With exactly
            // 10,000 the second flush leaves the batch empty and no third one follows.
            if (batch.size() == kNamesPerBatch) flush();
        }
        if (!batch.empty()) flush();
    }

private:
    App& app_;
    // Must stay above `host_`, which is computed from it: members are initialised in the order of
    // declaration.
    const Config config_;
    const std::string host_;
};

}  // namespace

Task<> queue_captures(std::shared_ptr<App> app) {
    auto snapshots = app->capture;

    // The snapshot is read once more after the stop, which may have raced with a last book.
    for (bool stopping = false; !stopping;) {
        stopping =
            co_await async::wait_unless(app->stopping(), snapshots.changed()) || snapshots.closed();

        capture::TransferLists lists = snapshots.get().transfers;
        auto books = lists.books.take();
        const auto catalogues = lists.catalogues.take();
        // `continue` still tests the loop condition, so an empty last read ends the loop.
        if (books.empty() && catalogues.empty()) continue;

        co_await app->runtime.blocking([&] {
            const Intake intake(*app);
            for (auto& book : books) intake.take(std::move(book));
            for (const auto& seen : catalogues) intake.take(seen);
            app->queue.save(app->clock);
        });
    }
}

}  // namespace qvn::app::uploader
