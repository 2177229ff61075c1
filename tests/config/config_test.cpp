/*
 * Checks how settings are turned into TOML and back, both as text and as a file in a folder.
 * Reading fills in defaults for missing keys and ignores unknown ones, but one bad value refuses
 * the whole text. The tests pin down the exact layout of a saved file as well as the wording and
 * the position in each message. The last one covers the choice of the configuration folder from
 * environment variables.
 */
#include "config/config.h"

#include "config/toml.h"
#include "support/support.h"

namespace qvn {
namespace {

using test::error_of;
using test::must;
using testing::EndsWith;
using testing::StartsWith;

TEST(Config, AMissingFileGivesTheDefaultsAndWritesNothing) {
    const test::TempFolder folder;
    EXPECT_EQ(must(Config::load(folder / "none")), Config{});
    EXPECT_EQ(fs::kind(folder / "none"), fs::Kind::missing);
}

TEST(Config, SavesInAFixedLayoutAndReadsItBack) {
    const test::TempFolder folder;
    // Holds values at the edges: the largest u32, a negative coordinate, port 0, and a path with
    // backslashes and an accent.
    const Config config{
        .server = "https://prices.example",
        .ruleset = Ruleset::rp,
        .port = 0,
        .scan = {.book = false, .stale_minutes = 4294967295},
        .wow = {path_from_text(R"(C:\Jeux vidéo\World of Warcraft)"), "_classic_", true},
        .search_rect = SearchRect{-1920, 0, 1, 2},
    };
    // Neither of the two folders exists yet, so the save has to make them.
    must(config.save(folder / "Пользователь/quillvane"));

    // `search_rect` comes before the tables, because in TOML a key after a header belongs to that
    // table. The root is in single quotes, where backslashes need no escape.
    EXPECT_EQ(folder.read("Пользователь/quillvane/config.toml"),
              R"(server = "https://prices.example"
ruleset = "rp"
upload = true
port = 0
search_rect = [
    -1920,
    0,
    1,
    2,
]

[scan]
on = true
book = false
live = true
stale_minutes = 4294967295

[wow]
root = 'C:\Jeux vidéo\World of Warcraft'
flavor = "_classic_"
install = true
)");
    EXPECT_EQ(must(Config::load(folder / "Пользователь/quillvane")), config);
}

TEST(Config, AnyTextSurvivesASave) {
    // Three out of 14 pieces give 2744 texts, with runs of up to six quotes of one kind. The last
    // piece is in braces because the literal "\0" would make an empty string.
    const std::string pieces[] = {"",   "a",  "é",  "\"", "\"\"", "'",    "''",
                                  "\\", "\n", "\r", "\t", " ",    "\x7F", {'\0'}};
    for (const auto& first : pieces) {
        for (const auto& second : pieces) {
            for (const auto& third : pieces) {
                const Config config{.server = first + second + third};
                const std::string text = must(to_toml(config));
                ASSERT_EQ(from_toml(text), config) << text;
            }
        }
    }
}

TEST(Config, AFailedSaveLeavesThePreviousFile) {
    const test::TempFolder folder;
    folder.write("config.toml", "port = 1");
    // Turns the name of the temporary file into a folder that is not empty, so the save cannot
    // write there.
    folder.write("config.toml.tmp/in the way", "");
    EXPECT_FALSE(Config{}.save(folder.path()));
    EXPECT_EQ(folder.read("config.toml"), "port = 1");
}

TEST(Config, ReadsEveryAcceptedForm) {
    // Keys are case-sensitive, so `Port` is unknown and ignored, as is the bad `port` inside
    // another table. A table may be given as an array in the order of its fields: `['r', 'f']`
    // sets root and flavor and leaves install false, and surplus elements are ignored. A ruleset
    // may also be a table with one key whose value is empty.
    const std::pair<std::string_view, Config> cases[] = {
        {"", {}},
        {"\uFEFFPort = 1\r\n[other]\r\nport = 'x'\r\n[scan]\r\nextra = []", {}},
        {"[wow]", {.wow = {.install = false}}},
        {"wow = ['r', 'f']", {.wow = {Path("r"), "f", false}}},
        {"scan = [false, true, false, 0, 'ignored']", {.scan = {false, true, false, 0}}},
        {"ruleset = { pvp = {} }", {.ruleset = Ruleset::pvp}},
        {"ruleset.rp = []", {.ruleset = Ruleset::rp}},
        {"search_rect = [4, 3, 2, 1, 'x']", {.search_rect = SearchRect{4, 3, 2, 1}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(from_toml(text), expected) << text;
}

TEST(Config, NamesTheReasonOfEachFault) {
    // 65536 and 2147483648 are one past the largest u16 and i32. A float is refused for a port
    // even when it is whole, and an array that is too short is refused although a longer one is
    // accepted. A table that is opened twice counts as a duplicate key.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"port = 65536", "invalid value: integer `65536`, expected u16"},
        {"port = 1.0", "invalid type: floating point `1.0`, expected u16"},
        {"port = 1e30", "invalid type: floating point `1e+30`, expected u16"},
        {"scan.stale_minutes = -1", "invalid value: integer `-1`, expected u32"},
        {"upload = 'yes'", R"(invalid type: string "yes", expected a boolean)"},
        {"server = []", "invalid type: sequence, expected a string"},
        {"wow.root = {}", "invalid type: map, expected path string"},
        {"scan = true", "invalid type: boolean `true`, expected struct ScanConfig"},
        {"search_rect = [1, 2, 3]", "invalid length 3, expected an array of length 4"},
        {"search_rect = [2147483648]", "invalid value: integer `2147483648`, expected i32"},
        {"ruleset = 'PvP'", "unknown variant `PvP`, expected one of `normal`, `pvp`, `rp`"},
        {"ruleset = {}", "wanted exactly 1 element, found 0 elements"},
        {"ruleset = { rp = {}, pvp = {} }", "wanted exactly 1 element, more than 1 element"},
        {"ruleset.rp = [1]", "expected empty array"},
        {"ruleset.rp.x = 1", "expected empty table"},
        {"ruleset.rp = 1.5", "expected table, found float"},
        {"ruleset = 1", "wanted string or table"},
        {"port = 1\nport = 1", "duplicate key"},
        {"[scan]\n[scan]", "duplicate key"},
    };
    for (const auto& [text, reason] : cases) {
        // The reason is the last line of the message; the position and the excerpt above it are
        // left to the next test.
        EXPECT_THAT(error_of(from_toml(text)), EndsWith("\n" + std::string(reason)));
    }
}

TEST(Config, ABrokenFileIsReportedWhereItIsBroken) {
    const test::TempFolder folder;
    const auto load = [&](std::string_view text) {
        folder.write("config.toml", text);
        return error_of(Config::load(folder.path()));
    };

    // Columns count from 1: two spaces, `on`, a space, `=` and a space put the 3 in column 8,
    // above the caret. The excerpt leaves out the carriage return.
    EXPECT_EQ(load("[scan]\r\n  on = 3\r\n"),
              "TOML parse error at line 2, column 8\n"
              "  |\n"
              "2 |   on = 3\n"
              "  |        ^\n"
              "invalid type: integer `3`, expected a boolean");
    // Of two faults the first is reported. A byte order mark takes up no column and `é` takes one,
    // so the minus sign stands in column 10. A duplicate is reported at its second key.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"upload = true\nport = = 1", "line 2, column 8"},
        {"upload = 1\nserver = 2", "line 1, column 10"},
        {"\uFEFFport = 9223372036854775808", "line 1, column 8"},
        {"x = ['é',-99999999999999999999]", "line 1, column 10"},
        {"port = 1\n  port = 2", "line 2, column 3"},
        {"x = { 'é,' = 1, 'é,' = 2 }", "line 1, column 17"},
        {"[scan]\n [scan]", "line 2, column 2"},
    };
    for (const auto& [text, place] : cases) {
        EXPECT_THAT(load(text), StartsWith(fmt::format("TOML parse error at {}\n", place)));
    }
    // The lone byte E9 is refused even inside a comment, and before any parsing, so the message
    // has no position.
    EXPECT_EQ(load("# caf\xE9"), "stream did not contain valid UTF-8");
}

TEST(ConfigDir, FollowsTheFirstVariableThatIsSet) {
    // All three are cleared first, since the machine that runs the test may have them set.
    const test::ScopedEnv no_roaming("APPDATA", std::nullopt);
    const test::ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(config_dir(), fs::temporary_folder() / "quillvane");

    // The variables are set from the lowest rank to the highest and stay set until the test ends,
    // so each result shows that the new one wins over those before it.
    const test::ScopedEnv home("HOME", "zoë");
    EXPECT_EQ(config_dir(), path_from_text("zoë/.config/quillvane"));
    const test::ScopedEnv xdg("XDG_CONFIG_HOME", "xdg");
    EXPECT_EQ(config_dir(), "xdg/quillvane");
    // An empty value still counts as set: the result is a bare relative name and not the XDG
    // folder.
    const test::ScopedEnv empty_roaming("APPDATA", "");
    EXPECT_EQ(config_dir(), "quillvane");
}

}  // namespace
}  // namespace qvn
