/*
 * Tests the UTF-8 decoder and the text helpers at the edges of what they accept, mostly with
 * tables of good and bad input.
 */
#include "base/text.h"

#include "base/utf8.h"
#include "support/support.h"

namespace qvn {
namespace {

TEST(Utf8, EveryCharacterRoundTrips) {
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
        std::string bytes;
        utf8::append(bytes, code);
        const utf8::Character read = utf8::first(bytes);
        // Surrogates have no valid UTF-8 form, so whatever append() writes for them has to be read
        // as invalid.
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        ASSERT_EQ(read.valid, !surrogate) << code;
        ASSERT_TRUE(surrogate || (read.code == code && read.size == bytes.size())) << code;
    }
}

// A byte that can't continue a sequence is replaced on its own: E0 may not be followed by 80,
// which gives three marks. E2 82 is a proper start cut short and gives one.
TEST(Utf8, ReplacesEachMalformedSequence) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\xFFz", "a\uFFFDz"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"é\xE2\x82", "é\uFFFD"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_FALSE(utf8::is_valid(bytes));
        EXPECT_EQ(utf8::lossy(bytes), shown);
    }
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(text::trim("\u3000\t\u00A0 a \u2003é\r\n\u2028"), "a \u2003é");
    EXPECT_EQ(text::trim(" \u2009 "), "");
    // U+200B, the zero width space, isn't white space in Unicode.
    EXPECT_EQ(text::trim("\u200Ba"), "\u200Ba");
}

TEST(Text, ReadsOnlyWholeUnsignedNumbers) {
    EXPECT_EQ(text::parse_u64("+5"), 5u);
    EXPECT_EQ(text::parse_u64("18446744073709551615"), UINT64_MAX);
    // The last number is UINT64_MAX + 1, which must be refused and not wrap to 0.
    for (const char* bad : {"", "+", "++1", "-1", "1.5", " 1", "4x2", "18446744073709551616"}) {
        EXPECT_EQ(text::parse_u64(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace qvn
