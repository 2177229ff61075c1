#include <atomic>

#include <dlfcn.h>
#include <idn2.h>

#include "net/url.h"
#include "support/support.h"

namespace {

std::atomic<int> conversions = 0;

}  // namespace

/// The library's conversion of a domain name, counted on its way to the library.
extern "C" int idn2_to_ascii_8z(const char* input, char** output, int flags) {
    using Conversion = int (*)(const char*, char**, int);
    static const auto library = reinterpret_cast<Conversion>(dlsym(RTLD_NEXT, "idn2_to_ascii_8z"));
    ++conversions;
    return library(input, output, flags);
}

namespace qvn::net {
namespace {

// A label of 64 bytes, one more than DNS carries, which Node reads as 56 a's and a ü. The converter
// refuses every label that long, and decoding one costs the square of its length, so it is refused
// before it is decoded: the library is never asked whether the decoded label becomes it again.
TEST(Host, RefusesALabelTooLongForDnsBeforeDecodingIt) {
    const std::string longer = fmt::format("xn--{}-t2f", std::string(56, 'a'));
    conversions = 0;
    EXPECT_EQ(test::error_of(Url::parse(fmt::format("https://{}/", longer))),
              "invalid international domain name");
    EXPECT_EQ(conversions, 0);
}

// Each valid label would be converted again to check it, and the converter's time grows with the
// Unicode that it is handed, so a name longer than DNS carries is refused before either.
TEST(Host, RefusesADomainTooLongForDnsBeforeConvertingIt) {
    const std::string label = "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-8yf";
    std::string labels;
    for (int i = 0; i < 5; ++i) labels += label + ".";
    std::string unicode;
    for (int i = 0; i < 2100; ++i) unicode += "\u00FC";
    for (const std::string& host : {labels, unicode}) {
        conversions = 0;
        EXPECT_EQ(test::error_of(Url::parse(fmt::format("https://{}/", host))),
                  "domain name too long");
        EXPECT_EQ(conversions, 0);
    }
}

}  // namespace
}  // namespace qvn::net
