#include "app/books.h"
#include "app/queue/book_queue.h"
#include "async/manual_clock.h"
#include "support/posix/disk_steps.h"
#include "support/support.h"

namespace qvn::app::queue {
namespace {

constexpr std::int64_t kNow = 1'000'000'000;

// Else a power cut could leave an empty index, which empties the queue.
TEST(UploadQueueOnDisk, EachFileIsOnTheDiskBeforeItReplacesTheOldOne) {
    const test::TempFolder folder;
    BookQueue queue(folder.path(), kNow);
    const test::DiskSteps disk(folder / "uploads/localhost_8787");
    queue.push_book("localhost:8787", test::small_book(test::kHorde, kNow));
    queue.save(async::ManualClock(kNow));
    const std::string book = "books/" + test::kHorde + ".json";
    // As each file is now, which is what it was when flushed.
    const auto flushed = [&](const std::string& file, const std::string& temporary) {
        const std::size_t size = folder.read("uploads/localhost_8787/" + file).size();
        return fmt::format("flush {} ({} bytes)", temporary, size);
    };
    EXPECT_THAT(disk.steps(),
                testing::ElementsAre(flushed(book + ".gz", book + ".tmp"),
                                     "rename " + book + ".tmp " + book + ".gz",
                                     "flush folder books", flushed("books.json", "books.tmp"),
                                     "rename books.tmp books.json", "flush folder ."));
}

// A folder where the book goes fails each rename, after the whole book has been written and
// flushed. Trying at each of the uploader's passes would write a large book again every 5 s for as
// long.
TEST(UploadQueueOnDisk, AHostWhoseSavesFailIsWrittenAtSpacedTimesAndAtOnceWithANewBook) {
    const test::TempFolder folder;
    async::ManualClock clock(kNow);
    BookQueue queue(folder.path(), kNow);
    const std::string book = "books/" + test::kHorde + ".json";
    folder.write("uploads/localhost_8787/" + book + ".gz/in the way", "");
    const test::DiskSteps disk(folder / "uploads/localhost_8787");
    const auto writes = [&] {
        return std::ranges::count_if(disk.steps(), [&](const std::string& step) {
            return step.starts_with("flush " + book + ".tmp ");
        });
    };

    queue.push_book("localhost:8787", test::small_book(test::kHorde, kNow));
    std::vector<int> written_at;
    for (int second = 0; second <= 1200; second += 5) {
        if (second == 1000) {
            queue.push_book("localhost:8787", test::small_book(test::kHorde, kNow + 1));
        }
        const auto before = writes();
        queue.save(clock);
        if (writes() > before) written_at.push_back(second);
        clock.advance(5s);
    }
    EXPECT_THAT(written_at, testing::ElementsAre(0, 5, 15, 35, 75, 155, 315, 615, 915, 1000, 1005,
                                                 1015, 1035, 1075, 1155));

    queue.save_now(clock);
    EXPECT_EQ(writes(), written_at.size() + 1);
}

}  // namespace
}  // namespace qvn::app::queue
