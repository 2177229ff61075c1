/*
 * Checks the records exchanged with the service: each reader turns a JSON text into a record, and
 * some records are also written and read back. The first tests cover the keys, the required fields
 * and the array forms, where a field is known by its position alone. The last two cover live
 * messages, whose tag `t` decides which fields are read at all. Records are mostly compared whole,
 * against values listed in the order of their members.
 */
#include <span>

#include "api/records/account.h"
#include "api/records/books.h"
#include "api/records/live.h"
#include "api/records/names.h"
#include "api/records/pairing.h"
#include "api/records/prices.h"
#include "support/support.h"

namespace qvn::api {
namespace {

using namespace client;
using test::error_of;
using test::must;

constexpr auto kNone = std::nullopt;

/// Reads ever longer array forms of a record and returns the last failure, which tells where its
/// required fields end.
template <class Reader>
std::string last_failure(Reader reader, std::vector<std::string_view> elements) {
    // Starts from `[]` and adds one element at a time. Only a failure replaces the text, so the
    // result also shows that each longer form was read. For `[1,"t",1,null,[]]` as a Change, the
    // forms with 0, 1 and 2 elements fail, and the message for 2 is left.
    std::string failure = "(no error)";
    for (std::size_t count = 0; count <= elements.size(); ++count) {
        const auto record =
            reader(fmt::format("[{}]", fmt::join(std::span(elements).first(count), ",")));
        if (!record) failure = record.error().message;
    }
    return failure;
}

TEST(Records, ReadEveryKeyOfThePriceTables) {
    // A row is an array without keys, so an empty value still needs its null to keep the others in
    // place.
    const std::vector<TableRow> rows{{9007199254740991, 2, 3, -4}, {5, kNone, kNone, 6}};
    const std::string rows_text = R"("rows":[[9007199254740991,2,3,-4],[5,null,null,6]])";

    // `now` comes before `rows` in the text but last in the record, since keys may come in any
    // order. The differing numbers would show two fields that were swapped.
    EXPECT_EQ(must(parse_snapshot(R"({"v":1,"market":"m","at":2,"scan":3,"now":4,)" + rows_text +
                                  R"(,"days":[[5,[[-6,7,8],[9,10,null]]],[11,[]]]})")),
              (Snapshot{1, "m", 2, 3, rows, {{5, {{-6, 7, 8}, {9, 10, kNone}}}, {11, {}}}, 4}));
    EXPECT_EQ(
        must(parse_table_answer(R"({"market":"m","at":1,"seq":2,"now":3,)" + rows_text + "}")),
        (TableAnswer{"m", 1, 2, rows, 3}));
    EXPECT_EQ(must(parse_change(R"({"v":1,"market":"m","seq":2,"at":3,)" + rows_text + "}")),
              (Change{1, "m", 2, 3, rows}));
    EXPECT_EQ(must(parse_snapshot_pointer(R"({"v":1,"market":"m","hour":2,"at":3,"path":"p"})")),
              (SnapshotPointer{1, "m", 2, 3, "p"}));
    // `changes` is a list of two-element arrays, a number and an address, while `checkpoint` is an
    // object with keys.
    EXPECT_EQ(must(parse_files_answer(R"({"market":"m","cdnBase":"c","snapshot":"s","live":
                      {"seq":3,"checkpoint":{"seq":1,"url":"u"},"changes":[[2,"v"]]}})")),
              (FilesAnswer{"m", "c", "s", LiveFiles{3, Checkpoint{1, "u"}, {{2, "v"}}}}));
}

TEST(Records, ReadEveryKeyOfTheOtherAnswers) {
    EXPECT_EQ(must(parse_server_config(
                  R"({"env":"e","clerkPublishableKey":"k","apiBase":"a","cdnBase":"c"})")),
              (ServerConfig{"e", "k", "a", "c"}));
    EXPECT_EQ(
        must(parse_me(R"({"user":{"id":"i","email":"e"},"roles":["r"],"features":["f"],"now":1})")),
        (Me{MeUser{"i", "e"}, {"r"}, {"f"}, 1}));
    EXPECT_EQ(must(parse_markets_answer(
                  R"({"markets":[{"market":"m","at":1,"items":2,"book":3}],"now":4})")),
              (MarketsAnswer{{{"m", 1, 2, 3}}, 4}));
    EXPECT_EQ(must(parse_upload_answer(R"({"at":1,"credited":true,"reason":"r"})")),
              (UploadAnswer{1, true, "r"}));
    // The key `1` comes twice and the later value replaces the earlier one whole, so `old` is
    // gone. In a record, a field given twice is a failure instead.
    EXPECT_EQ(must(parse_items_file(
                  R"({"build":"b","items":{"1":{"n":"old"},"1":{}},"variants":{"2":{"n":"v"}}})")),
              (ItemsFile{"b", {{"1", Named{}}}, {{"2", Named{"v"}}}}));
}

// The objects leave out what may be missing. The array forms then find the same border by
// position, and there a field that is not required must still be filled if a required one comes
// after it: a Change can do without `v` as an object, but not as an array.
TEST(Records, NeedOnlyTheirRequiredFields) {
    EXPECT_TRUE(parse_change(R"({"market":"m","seq":1})"));
    EXPECT_TRUE(parse_table_answer(R"({"market":"m","rows":[],"now":1})"));
    EXPECT_TRUE(parse_snapshot(R"({"v":1,"market":"m","at":1,"rows":[]})"));
    EXPECT_TRUE(parse_files_answer(R"({"market":"m","live":{}})"));
    EXPECT_TRUE(parse_markets_answer(R"({"markets":[{"market":"m"}]})"));
    EXPECT_TRUE(parse_me(R"({"user":{"id":"i"}})"));
    // A Me may lack its `user`, but a `user` that is given needs its `id`, as the next test shows.
    EXPECT_TRUE(parse_me("{}") && parse_upload_answer("{}") && parse_seen_answer("{}") &&
                parse_items_file("{}"));

    // `field` is the index, from 0, of the last required field, which equals the longest length
    // that still fails. With 4 for a Snapshot, four elements are too few and the fifth, `rows`,
    // completes it.
    const auto ends_before = [](std::size_t field, std::string_view name, std::size_t size) {
        return fmt::format("invalid length {}, expected struct {} with {} elements", field, name,
                           size);
    };
    const std::string_view text = R"("t")";
    EXPECT_EQ(last_failure(parse_snapshot, {"1", text, "1", "null", "[]", "[]", "1"}),
              ends_before(4, "Snapshot", 7));
    // `at` and `seq` may be null, but the required `now` is the last of the five, so only the full
    // array is read.
    EXPECT_EQ(last_failure(parse_table_answer, {text, "null", "null", "[]", "1"}),
              ends_before(4, "TableAnswer", 5));
    EXPECT_EQ(last_failure(parse_snapshot_pointer, {"1", text, "1", "1", text}),
              ends_before(4, "SnapshotPointer", 5));
    EXPECT_EQ(last_failure(parse_change, {"1", text, "1", "null", "[]"}),
              ends_before(2, "Change", 5));
    // A border of 0 means that only `[]` fails and the first element is enough.
    EXPECT_EQ(last_failure(parse_server_config, {text, "null", "null", "null"}),
              ends_before(0, "ServerConfig", 4));
    EXPECT_EQ(last_failure(parse_book, {text, "1", "true", "1", "[]", "null"}),
              ends_before(4, "BookUpload", 6));
    EXPECT_EQ(last_failure(parse_pair_start, {text, text, "1"}), ends_before(2, "PairStart", 3));
    EXPECT_EQ(last_failure(parse_pair_poll, {text, "null"}), ends_before(0, "PairPoll", 2));
}

// The keys given are valid as far as they go, so the only complaint left is about the absent
// field, in some cases that of a nested record.
TEST(Records, RefuseAnObjectWithoutARequiredField) {
    const std::pair<std::string, std::string_view> cases[] = {
        {error_of(parse_live_message(R"({"t":"ah","market":"m","seq":1,"url":"u"})")), "at"},
        {error_of(parse_index(R"({"a":{"at":1}})")), "pending"},
        {error_of(parse_me(R"({"user":{"email":"e"}})")), "id"},
        {error_of(parse_files_answer(R"({"market":"m","live":{"checkpoint":{"seq":1}}})")), "url"},
        {error_of(parse_live_message(R"({"t":"hello","market":"m","checkpoint":{"seq":1}})")),
         "url"},
    };
    for (const auto& [error, field] : cases) {
        // Compares only the start, so it does not matter whether a position follows.
        EXPECT_THAT(error, testing::StartsWith(fmt::format("missing field `{}`", field)));
    }
}

TEST(Records, WriteABookThatReadsBackEqual) {
    BookUpload book{.market = "m", .at = -1, .complete = true, .auctions = 2};
    // The largest std::uint64_t must come back digit for digit, which a detour through a double
    // would not allow. The empty second entry is written as five zeros, not left out.
    book.entries = {{.key = UINT64_MAX, .unit_price = 3, .stack = 4, .count = 6, .band = 5}, {}};
    const std::string head = R"({"market":"m","at":-1,"complete":true,"auctions":2,)"
                             R"("entries":[[18446744073709551615,3,4,5,6],[0,0,0,0,0]])";

    // Holds the book by reference, so each call sees the changes made since the last one. Only the
    // end of the text differs between calls.
    const auto expect_text = [&](const std::string& tail) {
        EXPECT_EQ(book.serialize(), head + tail);
        EXPECT_EQ(must(parse_book(head + tail)), book);
    };
    expect_text("}");
    // An empty list is written as `[]`, while a list that is not there leaves out its key. Reading
    // back keeps the two apart.
    book.bid_entries.emplace();
    expect_text(R"(,"bidEntries":[]})");
    // Inside the array the empty sixth value is written as null, because leaving it out would
    // shift the two after it.
    book.bid_entries->push_back({1, 2, 3, 4, 5, kNone, 0, 7});
    expect_text(R"(,"bidEntries":[[1,2,3,4,5,null,0,7]]})");

    // Listed with `b` first, but written in the order of the keys.
    const BookIndex index{{"b", {2, false}}, {"a", {1, true}}};
    EXPECT_EQ(serialize_index(index),
              R"({"a":{"at":1,"pending":true},"b":{"at":2,"pending":false}})");
    EXPECT_EQ(must(parse_index(serialize_index(index))), index);
}

TEST(Records, WriteNamesWithOnlyTheEscapesThatJsonNeeds) {
    const NameBatch batch{
        "1.2",
        {{.key = 1, .name = "\"\\\b\t\n\f\r\x1f/\x7fé", .icon = 3, .quality = 2, .flags = 4}}};
    EXPECT_EQ(batch.serialize(), R"({"build":"1.2","items":[[1,"\"\\\b\t\n\f\r\u001f/)"
                                 "\x7fé\",2,3,4]]}");
}

// The tag may come after other fields, be written with escapes, or be the first element of an
// array. An unknown tag, which `Hello` is because case counts, gives Other without a look at the
// fields, so even a wrong and repeated `market` passes. A `t` inside `extra` is not taken for the
// tag.
TEST(LiveMessage, IsOfTheKindThatItsTagNames) {
    using Live = LiveMessage;
    const std::vector<std::pair<std::string_view, Live::Kind>> cases{
        {R"({"market":"m","t":"hello"})", Live::Hello{"m"}},
        {R"(["hello","m",3])", Live::Hello{"m", 3}},
        {R"({"t":"hello","market":"m","seq":3,"checkpoint":{"seq":1,"url":"u"},
             "changes":[[2,"v"]],"features":["f"],"extra":{"t":1}})",
         Live::Hello{"m", 3, LiveCheckpoint{{1, "u"}}, {{2, "v"}}, {"f"}}},
        {R"({"t":"\u0061h","market":"m","seq":7,"url":"u","at":-1})", Live::Ah{"m", 7, "u", -1}},
        {R"({"t":"roles"})", Live::Roles{}},
        {R"({"t":"Hello","market":1,"market":2})", Live::Other{}},
        {R"(["",1,2,3])", Live::Other{}},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(must(parse_live_message(text)).kind, kind) << text;
    }
}

// The message is gone through as a whole before its fields are read: with `"seq":-1` ahead of
// `"x":1e999`, the number at column 28 is reported and not the earlier misfit. Failures of the
// fields come afterwards and have no position. Text after the message is looked at last, so
// `{"t":"hello"}{}` complains about `market`. Lengths leave out the tag, which makes `["ah","m"]`
// one element long.
TEST(LiveMessage, HasAPositionOnlyForFailuresOutsideItsFields) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"1",
         "invalid type: integer `1`, expected internally tagged enum LiveMessage at line 1 "
         "column 1"},
        {"{}", "missing field `t` at line 1 column 2"},
        {"[]", "missing field `t` at line 1 column 2"},
        {R"({"t":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 6"},
        {R"({"t":"","t":""})", "duplicate field `t` at line 1 column 11"},
        {R"({"t":"ah","seq":-1,"x":1e999})", "number out of range at line 1 column 28"},
        {R"({"t":"roles"}{})", "trailing characters at line 1 column 14"},
        {R"({"t":"hello"}{})", "missing field `market`"},
        {R"({"t":"ah","market":"m"})", "missing field `seq`"},
        {R"({"t":"ah","market":"m","market":"m"})", "duplicate field `market`"},
        {R"({"t":"hello","seq":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"t":"hello","checkpoint":[1]})",
         "invalid length 1, expected struct LiveCheckpoint with 2 elements"},
        {R"({"t":"hello","changes":[[1]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"t":"hello","changes":[[1,"u",[2]]]})",
         "invalid length 3, expected 2 elements in sequence"},
        {R"(["roles",[],1])", "invalid length 2, expected 1 element in sequence"},
        {R"(["ah","m"])",
         "invalid length 1, expected struct variant LiveMessage::Ah with 4 elements"},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(error_of(parse_live_message(text)), error) << text;
    }
}

}  // namespace
}  // namespace qvn::api
