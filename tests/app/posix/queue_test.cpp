#include "app/books.h"
#include "app/queue/book_queue.h"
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
    queue.save();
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

}  // namespace
}  // namespace qvn::app::queue
