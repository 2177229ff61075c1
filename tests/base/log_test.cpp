/*
 * Tests the log from filter to file, and how filter rules are read and chosen. The logger is
 * global, so the first test installs its own sink and takes it out again before its folder goes.
 */
#include "base/log.h"

#include "support/support.h"

namespace qvn {
namespace {

using logging::Filter;
using logging::Level;

TEST(Log, StartsAnEmptyFileAndWritesOneEntryALine) {
    const test::TempFolder folder;
    const Path file = folder.write("desktop.log", "the previous run\n");
    logging::install({}, test::must(logging::file_sink(file)));

    constexpr Logger kLog{"qvn::app::queue"};
    kLog.debug("filtered");
    kLog.warn("couldn't save {}", "a book");
    const std::string written = folder.read("desktop.log");
    logging::install({}, {});

    // The length of a time such as 2024-02-29T09:05:00.000042Z. What follows has to be the whole
    // rest of the file, so neither the previous run nor the filtered entry may be in it.
    constexpr std::size_t kTimeLength = 27;
    EXPECT_EQ(written.substr(kTimeLength), "  WARN qvn::app::queue: couldn't save a book\n");
    EXPECT_EQ(format_rfc3339(std::chrono::system_clock::time_point(1'709'197'500s + 42us)),
              "2024-02-29T09:05:00.000042Z");
}

TEST(LogFilter, TheMostSpecificTargetDecides) {
    const Filter filter = *Filter::parse("qvn::app::feed=off, WARN ,qvn::app=debug");
    EXPECT_TRUE(filter.passes(Level::debug, "qvn::app::queue"));
    EXPECT_FALSE(filter.passes(Level::error, "qvn::app::feed"));
    // "qvn::app" covers whole name parts only, so this target falls to the general rule, WARN.
    EXPECT_FALSE(filter.passes(Level::info, "qvn::application"));
    EXPECT_TRUE(filter.passes(Level::warn, "quillvane"));

    for (const char* bad : {"", "loud", "qvn=", "a=b=info"}) {
        EXPECT_FALSE(Filter::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace qvn
