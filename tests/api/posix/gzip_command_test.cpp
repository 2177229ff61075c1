/*
 * Checks the gzip functions against the system's gzip command, each side unpacking what the other
 * packed, for empty, uniform and noisy input.
 */
#include <random>

#include "api/gzip.h"
#include "base/units.h"
#include "support/posix/run.h"
#include "support/support.h"

namespace qvn::api::gzip {
namespace {

TEST(Gzip, AgreesWithTheGzipCommandBothWays) {
    std::string noise(300_KiB, '\0');
    // A default std::mt19937 has a fixed seed, so the noise is the same in every run.
    std::ranges::generate(noise, [next = std::mt19937()] mutable { return char(next() % 200); });

    const test::TempFolder folder;
    for (const std::string& bytes : {std::string(), std::string(1_MiB, 'a'), noise}) {
        for (const int level : {0, kDefaultLevel}) {
            EXPECT_TRUE(test::run({"gzip", "-d"}, gzip(bytes, level)) == bytes);
        }
        // From a file, the command also stores a name and a time.
        const std::string theirs = test::run({"gzip", "-c", folder.write("named", bytes)});
        // The size passed is exactly that of the result, 0 for the empty input.
        EXPECT_TRUE(test::must(gunzip(theirs, bytes.size())) == bytes);
    }
}

}  // namespace
}  // namespace qvn::api::gzip
