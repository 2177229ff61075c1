/*
 * Writes the settings as TOML, picking for each string a form that reads back as the same text.
 * Top-level keys come first, then the [scan] and [wow] tables.
 */
#include <algorithm>

#include "config/toml.h"

namespace qvn {
namespace {

bool is_control(char c) {
    return (c >= 0 && c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // A line feed passes through as it is, which is why text with one must go between triple
        // quotes.
        out += is_control(c) ? fmt::format("\\u{:04X}", int{c}) : std::string(1, c);
    }
    return out;
}

/// The plainest form that holds the text, so that a Windows path stays readable.
std::string toml_string(std::string_view text) {
    const bool plain = std::ranges::none_of(text, is_control);
    const bool one_line = !text.contains('\n');
    const auto within = [&](std::string_view quotes, std::string_view body) {
        // TOML drops a line feed that follows the opening quotes; this one is there to be dropped.
        return fmt::format("{0}{1}{2}{0}", quotes, one_line ? "" : "\n", body);
    };

    if (plain && one_line && !text.contains('"') && !text.contains('\\')) return within("\"", text);
    // A path such as C:\Games lands here, since a backslash is literal between single quotes.
    if (plain && one_line && !text.contains('\'')) return within("'", text);
    // Takes one-line text that holds both kinds of quote, and text of several lines without a
    // backslash.
    if (plain && !text.contains('\\') && !text.contains(R"(""")")) return within(R"(""")", text);
    if (plain && !text.contains("'''")) return within("'''", text);
    return within(one_line ? "\"" : R"(""")", escaped(text));
}

}  // namespace

Result<std::string> to_toml(const Config& config) {
    const auto& [root, flavor, install] = config.wow;
    if (root && !is_unicode(*root)) return fail("path contains invalid UTF-8 characters");

    std::string text;
    const auto line = [&](std::string_view key, const auto& value) {
        text += fmt::format("{} = {}\n", key, value);
    };

    line("server", toml_string(config.server));
    line("ruleset", toml_string(ruleset_text(config.ruleset)));
    line("upload", config.upload);
    line("port", config.port);
    // Has to stay above the tables: a key after a [table] header belongs to that table.
    if (config.search_rect) {
        line("search_rect",
             fmt::format("[\n    {},\n]", fmt::join(*config.search_rect, ",\n    ")));
    }

    text += "\n[scan]\n";
    line("on", config.scan.on);
    line("book", config.scan.book);
    line("live", config.scan.live);
    line("stale_minutes", config.scan.stale_minutes);

    text += "\n[wow]\n";
    // An unset root or flavor is left out, and the reader then leaves it empty.
    if (root) line("root", toml_string(path_text(*root)));
    if (flavor) line("flavor", toml_string(*flavor));
    // Always written, because the reader takes a [wow] table without it as false.
    line("install", install);
    return text;
}

}  // namespace qvn
