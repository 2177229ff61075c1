/*
 * Checks the JSON reader and writer against small types that between them use an enumeration, a
 * tuple and records with required, optional and defaulted fields. The schemas stand between the
 * types and the tests, since reading the outermost record goes through its schema to those of the
 * types inside it. Most tests hand short texts to the reader and compare either the value or the
 * whole message with its position, and the longer tables of failures go through one helper. Syntax
 * failures and data failures are kept apart by kind. Integers, text and nesting depth are then
 * tried on their own.
 */
#include <map>

#include "api/json/read.h"
#include "api/json/write.h"
#include "base/units.h"
#include "support/support.h"

namespace qvn {
namespace {

// Read by its exact lower-case name, either as a string or as the single key of an object that
// holds null: `"right"` and `{"right":null}` give the same value, while `"Left"` is an unknown
// variant.
enum class Side { left, right };

// Has no keys in JSON: it is an array of exactly two elements, and `[1,null]` leaves `maybe`
// empty. `[1]` is refused for its length, and 256 because std::uint8_t ends at 255.
struct Pair {
    std::uint8_t small = 0;
    std::optional<std::int64_t> maybe;
};

// A text without `count` leaves the 7 in place, which lets a test tell a kept default from a zero.
struct Inner {
    std::optional<Side> side;
    std::uint32_t count = 7;
};

// `named` is the one member whose keys are data. They are kept in the map and also turn up in the
// path of an error, as in `named.a.side`.
struct Sample {
    std::string name;
    bool flag = false;
    std::vector<Pair> pairs;
    std::optional<Inner> inner;
    std::map<std::string, Inner> named;
};

}  // namespace

// clang-format off
template <>
constexpr auto json::schema<Side> =
    json::enumeration<Side>("Side", {{"left", Side::left}, {"right", Side::right}});

// The schemas stand outside the unnamed namespace because a template can be specialized only in a
// namespace that encloses it. They must also come before the first read that needs them.
template <>
constexpr auto json::schema<Pair> = json::tuple(&Pair::small, &Pair::maybe);

// Neither field is required, so `{}` reads as an Inner.
template <>
constexpr auto json::schema<Inner> = json::record(
    "Inner",
    json::optional("side", &Inner::side),
    json::defaulted("count", &Inner::count));

// The order here gives the positions in the array form: `["a",true]` is a whole Sample, while
// `["a"]` stops short of `flag`. Optional and defaulted fields may both be left out but differ on
// null: `inner` takes it as empty, whereas `pairs` refuses it because null is no sequence.
template <>
constexpr auto json::schema<Sample> = json::record(
    "Sample",
    json::required("name", &Sample::name),
    json::required("flag", &Sample::flag),
    json::defaulted("pairs", &Sample::pairs),
    json::optional("inner", &Sample::inner),
    json::defaulted("named", &Sample::named));
// clang-format on

namespace {

using json::JsonReadError;
using test::error_of;
using test::must;

struct Refusal {
    std::string_view text;
    std::string_view message;
    std::size_t column;
};

// All texts of one call fail with the same kind. Message and position are compared as one string,
// so a column that is off by one byte shows.
template <class T>
void expect_refusals(JsonReadError::Kind kind, std::initializer_list<Refusal> refusals) {
    for (const auto& [text, message, column] : refusals) {
        const auto result = json::read<T>(text);
        EXPECT_EQ(error_of(result), fmt::format("{} at line 1 column {}", message, column)) << text;
        // Only a failed result holds an error that can be asked for its kind.
        if (!result) EXPECT_EQ(result.error().kind, kind) << text;
    }
}

// Depth 2 gives `[[]]`, so the column equal to `depth` is that of the innermost opening bracket.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(Json, ReadsARecordFromAnObjectOrAnArray) {
    for (const std::string_view text : {
             R"({"flag":true,"name":"a","pairs":[[1,null],[255,-2]],"inner":{"side":"right"}})",
             R"(["a",true,[[1,null],[255,-2]],[{"right":null}]])",
             " {\t\"n\\u0061me\" : \"a\" ,\r\n\"Flag\" : [ { \"x\" : [ ] } , -1e999 , \"\\u00e9\" ]"
             ", \"flag\" : true , \"pairs\" : [ [ 1 , null ] , [ 255 , -2 ] ]"
             ", \"inner\" : [ \"right\" ] } \n",
         }) {
        const Sample sample = must(json::read<Sample>(text));
        EXPECT_EQ(sample.name, "a");
        EXPECT_TRUE(sample.flag);
        // Pair has no operator==, so the list is compared by its written form, which tries the
        // writer too.
        EXPECT_EQ(json::write(sample.pairs), "[[1,null],[255,-2]]");
        EXPECT_EQ(sample.inner.value().side, Side::right);
        EXPECT_EQ(sample.inner.value().count, 7);
    }
}

// The column is that of the byte where reading could not go on: in `{"name" "a"}` a colon was due
// at column 9, where the second string starts. If the text just ends, it is the last byte, so
// `{"name"` gives 7. A tuple that is already full refuses the next element as trailing characters,
// which for `[1,2,3]` is the 3 at column 17.
TEST(Json, SaysWhereTheSyntaxBreaks) {
    expect_refusals<Sample>(JsonReadError::Kind::syntax,
                            {
                                {"", "EOF while parsing a value", 0},
                                {"{", "EOF while parsing an object", 1},
                                {R"({"name")", "EOF while parsing an object", 7},
                                {R"({"name":)", "EOF while parsing a value", 8},
                                {R"({"name":"a)", "EOF while parsing a string", 10},
                                {R"({"name":"a")", "EOF while parsing an object", 11},
                                {R"(["a",true,[)", "EOF while parsing a list", 11},
                                {R"(["a",)", "EOF while parsing a value", 5},
                                {R"(["a",tru)", "EOF while parsing a value", 8},
                                {R"({"name" "a"})", "expected `:`", 9},
                                {R"(["a" true])", "expected `,` or `]`", 6},
                                {R"({"name":"a" "flag"})", "expected `,` or `}`", 13},
                                {R"({"inner":nul})", "expected ident", 13},
                                {R"({"name":})", "expected value", 9},
                                {"\xEF\xBB\xBF{}", "expected value", 1},
                                {"{name:1}", "key must be a string", 2},
                                {"{\"\xFF\":1}", "invalid unicode code point", 3},
                                {R"({"name":"a",})", "trailing comma", 13},
                                {R"(["a",true,[[1,2,]]])", "trailing comma", 17},
                                {R"(["a",true,[[1,2,3]]])", "trailing characters", 17},
                                {R"(["a",true,[],null,{},0])", "trailing characters", 22},
                                {R"(["a",true] {})", "trailing characters", 12},
                                // A value that is only skipped must be well-formed too.
                                {R"({"x":[1,]})", "trailing comma", 9},
                                {R"({"x":[1}})", "expected `,` or `]`", 8},
                                {R"({"x":{"y":1]})", "expected `,` or `}`", 12},
                                {R"({"x":{1:1}})", "key must be a string", 7},
                                {R"({"x":01})", "invalid number", 7},
                                {R"({"x":"\q"})", "invalid escape", 8},
                                {R"({"x":"\ud800"})", "lone leading surrogate in hex escape", 13},
                                {"{\"x\":[\"\xFF\"]}", "invalid unicode code point", 8},
                                {"{\"x\":{\"\xC0\x80\":1}}", "invalid unicode code point", 8},
                            });
    // Columns start again after a line break: two spaces, `"flag"` and the colon take nine bytes,
    // so the question mark is the tenth.
    EXPECT_EQ(error_of(json::read<Sample>("{\n\"name\":\"a\",\n  \"flag\":?}")),
              "expected value at line 3 column 10");
}

// These texts are well-formed but do not fit the types. A duplicate is caught at the end of its
// second key, column 18, before its value is read. A bracket of the wrong kind is reported at the
// bracket itself, and a missing field only at the closing brace. 256 is an integer as wanted, so
// it is an invalid value and not an invalid type.
TEST(Json, SaysWhatDoesNotFitTheRecord) {
    expect_refusals<Sample>(
        JsonReadError::Kind::data,
        {
            {"null", "invalid type: null, expected struct Sample", 4},
            {R"("a\"\n")", R"(invalid type: string "a\"\n", expected struct Sample)", 7},
            {"{}", "missing field `name`", 2},
            {R"({"name":"a","name":"a"})", "duplicate field `name`", 18},
            {R"({"flag":0})", "invalid type: integer `0`, expected a boolean", 9},
            {R"({"name":true})", "invalid type: boolean `true`, expected a string", 12},
            {R"({"pairs":null})", "invalid type: null, expected a sequence", 13},
            {R"({"pairs":[{}]})", "invalid type: map, expected a tuple of size 2", 11},
            {R"({"pairs":[[1]]})", "invalid length 1, expected a tuple of size 2", 13},
            {R"({"pairs":[[256,0]]})", "invalid value: integer `256`, expected u8", 14},
            {R"({"named":[]})", "invalid type: sequence, expected a map", 10},
            {R"(["a"])", "invalid length 1, expected struct Sample with 5 elements", 5},
            {R"({"inner":["Left"]})", "unknown variant `Left`, expected one of `left`, `right`",
             16},
            {R"({"inner":[1]})", "invalid type: integer `1`, expected enum Side", 11},
        });
}

TEST(Json, NamesTheKeysThatLeadToAFailure) {
    const auto path = [](std::string_view text) { return json::read<Sample>(text).error().path; };
    EXPECT_EQ(path(R"({"inner":{"count":-1}})"), "inner.count");
    EXPECT_EQ(path(R"({"named":{"\u0061":["\u0062"]}})"), "named.a.side");
    EXPECT_EQ(path(R"({"inner":{"other":[?]}})"), "inner.other");
    EXPECT_EQ(path(R"({"inner":{"count":1,"count":1}})"), "inner");
    EXPECT_EQ(path(R"({"inner":{}})"), "");
}

// Short integers take a quicker way, but only when enough text follows them.
TEST(Json, ReadsIntegersOfEveryLengthWhateverFollows) {
    // The same checks run with nothing after the closing bracket and with 32 spaces there, so both
    // ways must agree.
    for (const std::string& padding : {std::string(), std::string(32, ' ')}) {
        // The unnamed parameter only carries the type T, which std::bind_front fixes below. The
        // result is the number as text or else the message, so one string comparison covers
        // success and failure.
        const auto read_one = [&]<class T>(T, std::string_view number) {
            const auto list = json::read<std::vector<T>>(fmt::format("[{}]{}", number, padding));
            return list ? std::to_string(list->at(0)) : list.error().message;
        };
        const auto u64 = std::bind_front(read_one, std::uint64_t{});
        const auto i64 = std::bind_front(read_one, std::int64_t{});
        const auto u32 = std::bind_front(read_one, std::uint32_t{});

        // Every prefix is read, so the lengths run from 1 digit to 20. The first number is the
        // largest std::uint64_t.
        for (const std::string_view digits : {"18446744073709551615", "9999999999999999999"}) {
            for (std::size_t count = 1; count <= digits.size(); ++count) {
                EXPECT_EQ(u64(digits.substr(0, count)), digits.substr(0, count));
            }
        }
        for (const auto number : {"0", "-1", "9223372036854775807", "-9223372036854775808"}) {
            EXPECT_EQ(i64(number), number);
        }
        EXPECT_EQ(u32("4294967295"), "4294967295");
        EXPECT_EQ(u32("4294967296"), "invalid value: integer `4294967296`, expected u32");
        EXPECT_EQ(u64("-1"), "invalid value: integer `-1`, expected u64");
        // One past the largest std::int64_t still fits std::uint64_t, so it is shown as an
        // integer. Numbers that fit neither, such as 18446744073709551616 below, are shown as
        // floating point.
        EXPECT_EQ(i64("9223372036854775808"),
                  "invalid value: integer `9223372036854775808`, expected i64");

        // `-0` counts as floating point, since an integer could not keep its sign. 1e-999 is too
        // small for a double and becomes 0.0, whereas 1e999 further down is an error.
        for (const auto& [number, shown] : std::map<std::string, std::string>{
                 {"1.0", "1.0"},
                 {"1e3", "1000.0"},
                 {"-0", "-0.0"},
                 {"1e-999", "0.0"},
                 {"18446744073709551616", "1.8446744073709552e+19"},
                 {"-9223372036854775809", "-9.223372036854776e+18"}}) {
            EXPECT_EQ(i64(number),
                      fmt::format("invalid type: floating point `{}`, expected i64", shown));
        }
        for (const auto number : {"01", "-", "-a", "1.", "1e", "1e+"}) {
            EXPECT_EQ(i64(number), "invalid number") << number;
        }
        EXPECT_EQ(i64("1e999"), "number out of range");
        // The exponent does not rescue it: 400 nines with e-1 are about 1e399, and a double ends
        // near 1.8e308.
        EXPECT_EQ(i64(std::string(400, '9') + "e-1"), "number out of range");
    }
}

TEST(Json, DecodesTextAndRefusesWhatIsNoCharacter) {
    EXPECT_EQ(must(json::read<std::string>(R"("é\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\uDE00.")")),
              "é\"\\/\b\f\n\r\té€😀.");
    // After `ok \xC3` a character could still follow, so the failure is at the `(` in column 6,
    // which cannot continue it. The literal with \x80 is cut in two because a hex escape in C++
    // would take the `b` as another digit.
    expect_refusals<std::string>(
        JsonReadError::Kind::syntax,
        {
            {"\"a\tb\"", R"(control character (\u0000-\u001F) found while parsing a string)", 3},
            {R"("\x41")", "invalid escape", 3},
            {R"("\u00g0")", "invalid escape", 6},
            {R"("\u00")", "unexpected end of hex escape", 6},
            {R"("\ud83d")", "lone leading surrogate in hex escape", 8},
            {R"("\ud83d\u0041")", "lone leading surrogate in hex escape", 13},
            {R"("\ude00")", "invalid unicode code point", 7},
            // The column is that of the byte that no character can hold.
            {"\"\xC0\x80\"", "invalid unicode code point", 2},
            {"\"a\x80"
             "b and more\"",
             "invalid unicode code point", 3},
            {"\"ok \xC3( and more\"", "invalid unicode code point", 6},
            {"\"\xC3\xA9\xE2\x82\"", "invalid unicode code point", 6},
        });
}

TEST(Json, LimitsNestingThatIsReadButNotNestingThatIsSkipped) {
    // The `true` only gives read_with a result, so that success can be told from failure.
    const auto check = [](json::Parser& parser) {
        parser.check_value();
        return true;
    };
    EXPECT_TRUE(json::read_with(nested(127), check));
    EXPECT_EQ(error_of(json::read_with(nested(128), check)),
              "recursion limit exceeded at line 1 column 128");

    // Inner has no key `x`, so whatever stands under it has to be skipped.
    const auto skipping = [](const std::string& value, json::Limits limits = {}) {
        return json::read<Inner>(R"({"x":)" + value + "}", limits);
    };
    EXPECT_TRUE(skipping(nested(100'000)));
    // The brackets are never closed, so the reader must get through all of them and fail at the
    // final `}`. One nested call for each would need far more stack than a process usually has.
    EXPECT_EQ(skipping(std::string(64_MiB, '[')).error().message, "expected value");
    // With this limit, arrays nested 127 deep under the key pass and 128 do not.
    EXPECT_TRUE(skipping(nested(127), {.skipped_depth = 128}));
    EXPECT_FALSE(skipping(nested(128), {.skipped_depth = 128}));
}

}  // namespace
}  // namespace qvn
