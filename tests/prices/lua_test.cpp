/*
 * Checks the Lua writer's literals and limits by comparing its output or its error text, either of
 * which `written` returns as a string.
 */
#include "prices/lua.h"

#include "support/support.h"

namespace qvn::prices::lua {
namespace {

/// The value's text, or the error's.
std::string written(const LuaValue& value) {
    std::string out;
    const auto outcome = write_value(out, value, 0);
    return outcome ? out : describe(outcome.error());
}

LuaValue named(std::string name, LuaValue value = true) {
    LuaTable table;
    table.set(std::move(name), std::move(value));
    return table;
}

// One level is an empty table, so nested(3) gives {{{}}}.
LuaValue nested(int levels) {
    return levels == 1 ? LuaTable{} : LuaTable{{{std::nullopt, nested(levels - 1)}}};
}

TEST(LuaWriter, WritesLiteralsWithinItsLimits) {
    // Integers run from -2^31 to 2^53 - 1. A key is refused if it begins with a capital, an
    // underscore or a digit, and it is checked before its value: "Key" is reported although its
    // integer is too large as well.
    const std::pair<LuaValue, std::string> cases[] = {
        {9'007'199'254'740'991, "9007199254740991"},
        {9'007'199'254'740'992, "integer 9007199254740992 out of range"},
        {-2'147'483'648, "-2147483648"},
        {-2'147'483'649, "integer -2147483649 out of range"},
        {"a\t1\"\\é ~\x7F", R"("a\0091\"\\\195\169 ~\127")"},
        {LuaTable{{{std::nullopt, 1}, {"a_1", false}, {std::nullopt, ""}}},
         R"({1, a_1 = false, ""})"},
        {named("Key", kMaxInteger + 1), "invalid table key Key"},
        {named("_x"), "invalid table key _x"},
        {named("1a"), "invalid table key 1a"},
        {named("a b"), "invalid table key a b"},
        {named(""), "invalid table key "},
        {nested(8), "{{{{{{{{}}}}}}}}"},
        {nested(9), "tables nested deeper than 8"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(written(value), text);
}

TEST(LuaWriter, CutsALongStringBetweenCharacters) {
    // The cut falls at 4096 bytes of text, counted before escaping. After 4094, the 2 bytes of é
    // fit, while the 3 of € would make 4097, so that character goes whole.
    const std::string most(4094, 'x');
    EXPECT_EQ(written(std::string(5000, 'x')), '"' + most + "xx\"");
    EXPECT_EQ(written(most + "€"), '"' + most + '"');
    EXPECT_EQ(written(most + "éx"), '"' + most + "\\195\\169\"");
}

TEST(LuaWriter, RefusesAFileOverSixteenMebibytes) {
    // With a one-digit value this name fills the file to exactly 16 MiB; the second digit of 10 is
    // the byte too many.
    const std::string longest(16_MiB - std::string_view(" = 1\n").size(), 'g');
    EXPECT_EQ(test::must(render_global(longest, 1)).size(), 16_MiB);
    EXPECT_EQ(test::error_of(render_global(longest, 10)),
              "the file would be 16777217 bytes, over 16777216");
}

}  // namespace
}  // namespace qvn::prices::lua
