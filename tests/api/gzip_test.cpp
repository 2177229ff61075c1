/*
 * Checks packing and unpacking of gzip members, mostly by damaging a good one at a known place. A
 * member is a header of ten bytes, optional fields, the deflated data and a trailer of eight bytes
 * with checksum and length. The helpers change one of these parts, and the expected text shows
 * which check caught it.
 */
#include "api/gzip.h"

#include "base/units.h"
#include "support/support.h"

namespace qvn::api::gzip {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;

constexpr std::size_t kHeaderBytes = 10;

std::string with_header(std::string member, char flags, const std::string& fields) {
    // Byte 3 holds the flags that say which optional fields follow the fixed header.
    member[3] = flags;
    return member.insert(kHeaderBytes, fields);
}

std::string flipped(std::string member, std::size_t from_end) {
    member[member.size() - from_end] ^= 1;
    return member;
}

TEST(Gzip, WritesAFixedHeaderAndTheStandardChecksum) {
    EXPECT_EQ(gzip(""), "\x1f\x8b\x08\0\0\0\0\0\0\xff\x03\0\0\0\0\0\0\0\0\0"s);
    // The trailer is the CRC-32 and then the length, 9, each with its lowest byte first.
    EXPECT_THAT(gzip("123456789"), testing::EndsWith("\x26\x39\xf4\xcb\x09\0\0\0"s));
}

TEST(Gzip, SkipsEveryOptionalHeaderField) {
    // In order: an extra field with its length of 3, the name, the comment and a header checksum,
    // which is skipped without being compared.
    const std::string fields = "\x03\0"s + "\0\0\0"s + "name\0"s + "comment\0"s + "??";
    EXPECT_EQ(must(gunzip(with_header(gzip("text"), '\xff', fields), 4)), "text");
}

TEST(Gzip, NamesWhatIsWrongWithAMember) {
    const std::string good = gzip("some text");
    const std::string header = good.substr(0, kHeaderBytes);
    // Header and trailer need 18 bytes, so 17 are too few. Flips at 8, 4 and 1 from the end hit
    // the checksum, then the first and last byte of the length. Two members in a row fail as well.
    const std::vector<std::pair<std::string, std::string_view>> cases{
        {good.substr(0, 17), "not gzip"},
        {"\x1f\x8b\x07" + good.substr(3), "not gzip"},
        {with_header(header, 0x08, "a name without an end"), "bad gzip header"},
        {with_header(good, 0x14, "\xff\xff"), "bad gzip header"},
        {with_header(good, 0x04, "\xff\xff"), "short gzip"},
        {with_header(header, 0x02, "123456789"), "short gzip"},
        {header + "12345678", "inflate: the stream ends early"},
        {good.substr(0, good.size() - 2), "inflate: the stream ends early"},
        {with_header(good, 0, "\x07"), "inflate: the stream is invalid"},
        {flipped(good, 8), "gzip check failed"},
        {flipped(good, 4), "gzip check failed"},
        {flipped(good, 1), "gzip check failed"},
        {gzip(std::string(1000, 'a')) + good, "gzip check failed"},
    };
    for (const auto& [member, error] : cases) {
        EXPECT_EQ(error_of(gunzip(member, 1_MiB)), error) << testing::PrintToString(member);
    }
}

TEST(Gzip, UnpacksUpToTheCapAndNoFurther) {
    const std::string zeros(3_MiB, '\0');
    const std::string bomb = gzip(zeros, 9);

    const std::string unpacked = must(gunzip(bomb, zeros.size()));
    EXPECT_TRUE(unpacked == zeros);
    // The buffer must not grow past the cap, even for spare room.
    EXPECT_EQ(unpacked.capacity(), zeros.size());

    // The trailer now claims a length of zero, so the cap has to hold against the real output. One
    // byte below 3 MiB is 3,145,727.
    const std::string claims_to_be_empty = bomb.substr(0, bomb.size() - 4) + "\0\0\0\0"s;
    for (const std::string& member : {bomb, claims_to_be_empty}) {
        EXPECT_EQ(error_of(gunzip(member, zeros.size() - 1)),
                  "inflate: the output exceeds 3145727 bytes");
    }
}

}  // namespace
}  // namespace qvn::api::gzip
