/*
 * Parses TOML text and fills a default Config from the tree, so that absent keys keep their
 * defaults. The read overloads call one another down the tree, and each failure carries the
 * position of the node or key to blame. Tables are read to the end even after a fault, and the
 * fault that stands first in the file wins. At the end from_toml turns the position into a printed
 * report, and a partly filled Config never leaves on failure.
 */
#include <concepts>
#include <tuple>

#include "base/text.h"
#include "config/toml.h"
#include "config/toml_fault.h"
#include "config/toml_library.h"

namespace qvn {
namespace {

using Outcome = Result<void, TomlFault>;

/// A fault at the start of `culprit`: a value, a key or the parser's error.
std::unexpected<TomlFault> fault(const auto& culprit, std::string reason) {
    const toml::source_position where = culprit.source().begin;
    return std::unexpected(TomlFault{where.line, where.column, std::move(reason)});
}

/// Of two faults, the one that a reader of the file meets first.
Outcome earlier(const Outcome& a, const Outcome& b) {
    // If one side is a success the other is the answer, which also covers two successes. Of faults
    // at 3:1 and 2:9 the second is returned; on a tie it is `a`.
    if (a || b) return a ? b : a;
    const auto place = [](const TomlFault& fault) { return std::tie(fault.line, fault.column); };
    return place(b.error()) < place(a.error()) ? b : a;
}

std::string describe(const toml::node& node) {
    if (const auto* value = node.as_string()) return "string " + text::quoted(**value);
    if (const auto* value = node.as_integer()) return fmt::format("integer `{}`", **value);
    if (const auto* value = node.as_boolean()) return fmt::format("boolean `{}`", **value);
    if (const auto* value = node.as_floating_point()) {
        const std::string shown = fmt::to_string(**value);
        // A float that prints as bare digits gets its point back, so 5.0 is not shown as an
        // integer; forms such as 1e+20, inf and nan stay as they are.
        const bool whole = shown.find_first_not_of("-0123456789") == shown.npos;
        return fmt::format("floating point `{}{}`", shown, whole ? ".0" : "");
    }
    return node.is_array() ? "sequence" : node.is_table() ? "map" : "datetime";
}

std::string_view scalar_type(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    // Only read_nothing calls this, and only for a single value, so arrays and tables do not end
    // up here.
    default: return "datetime";
    }
}

std::unexpected<TomlFault> invalid_type(const toml::node& node, std::string_view expected) {
    return fault(node, fmt::format("invalid type: {}, expected {}", describe(node), expected));
}

/// One overload of `read` for each type of setting.
struct Reader {
    static Outcome read(const toml::node& node, bool& out) {
        if (!node.is_boolean()) return invalid_type(node, "a boolean");
        out = node.ref<bool>();
        return {};
    }

    static Outcome read(const toml::node& node, std::string& out) {
        if (!node.is_string()) return invalid_type(node, "a string");
        out = node.ref<std::string>();
        return {};
    }

    static Outcome read(const toml::node& node, Path& out) {
        if (!node.is_string()) return invalid_type(node, "path string");
        out = path_from_text(node.ref<std::string>());
        return {};
    }

    // bool is an integral type too, but its own overload is not a template and so is preferred.
    template <std::integral T>
    static Outcome read(const toml::node& node, T& out) {
        // Names the type by sign and width, as in "u16" for the port.
        const auto expected = fmt::format("{}{}", std::is_signed_v<T> ? 'i' : 'u', sizeof(T) * 8);
        if (!node.is_integer()) return invalid_type(node, expected);
        // The library holds integers as 64 signed bits, so the range is checked before the cast. A
        // port of 70000 is a fault here; the cast alone would make it 4464.
        if (!std::in_range<T>(node.ref<std::int64_t>())) {
            return fault(node,
                         fmt::format("invalid value: {}, expected {}", describe(node), expected));
        }
        out = static_cast<T>(node.ref<std::int64_t>());
        return {};
    }

    template <class T>
    static Outcome read(const toml::node& node, std::optional<T>& out) {
        // The value is created before it is read, so a faulty one leaves a default behind;
        // read_config then drops the whole Config.
        return read(node, out.emplace());
    }

    static Outcome read(const toml::node& node, SearchRect& out) {
        constexpr std::string_view kExpected = "an array of length 4";
        const toml::array* const edges = node.as_array();
        if (!edges) return invalid_type(node, kExpected);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The length is checked on the way, so an earlier bad edge is reported first: [1, "x"]
            // is a fault at "x", not in the length.
            if (i == edges->size()) {
                return fault(node, fmt::format("invalid length {}, expected {}", i, kExpected));
            }
            TRY(read((*edges)[i], out[i]));
        }
        return {};
    }

    /// A word, or a table whose one key is the word and holds nothing.
    static Outcome read(const toml::node& node, Ruleset& out) {
        if (node.is_string()) return read_ruleset(node.ref<std::string>(), node, out);

        const toml::table* const table = node.as_table();
        if (!table) return fault(node, "wanted string or table");
        if (table->empty()) return fault(node, "wanted exactly 1 element, found 0 elements");
        if (table->size() > 1) return fault(node, "wanted exactly 1 element, more than 1 element");

        // The size is exactly 1 by now, so the first entry exists.
        const auto entry = table->begin();
        // The key is both the word and the culprit, which puts the fault for an unknown word on
        // the key and not on its table.
        TRY(read_ruleset(entry->first, entry->first, out));
        return read_nothing(entry->second);
    }

    static Outcome read(const toml::node& node, ScanConfig& out) {
        // The order of these fields is also their order in the array form, so moving one changes
        // what such an array means.
        return read_record(node, "ScanConfig", Field{"on", out.on}, Field{"book", out.book},
                           Field{"live", out.live}, Field{"stale_minutes", out.stale_minutes});
    }

    // Runs only when the file has this table. Without one, `install` keeps the default of
    // WowConfig, which is true.
    static Outcome read(const toml::node& node, WowConfig& out) {
        // Someone who writes this table by hand has to ask for the addon to be installed.
        out.install = false;
        return read_record(node, "WowConfig", Field{"root", out.root}, Field{"flavor", out.flavor},
                           Field{"install", out.install});
    }

    static Outcome read(const toml::node& node, Config& out) {
        return read_record(node, "Config", Field{"server", out.server},
                           Field{"ruleset", out.ruleset}, Field{"upload", out.upload},
                           Field{"port", out.port}, Field{"scan", out.scan}, Field{"wow", out.wow},
                           Field{"search_rect", out.search_rect});
    }

private:
    template <class T>
    struct Field {
        std::string_view key;
        T& value;
    };

    /// A table gives the fields by key, an array by position. An absent field keeps its value.
    template <class... Ts>
    static Outcome read_record(const toml::node& node, std::string_view name, Field<Ts>... fields) {
        // Once single values are refused, the node is a table or an array, which the lookups below
        // count on.
        if (node.is_value()) return invalid_type(node, fmt::format("struct {}", name));

        Outcome outcome;
        std::size_t position = 0;
        const auto read_field = [&](auto field) {
            // Null for a missing key or a position past the end. The comma fold calls this from
            // left to right, which keeps `position` in step with the fields.
            const toml::node* const given = node.is_table() ? node.as_table()->get(field.key)
                                                            : node.as_array()->get(position++);
            if (given) outcome = earlier(outcome, read(*given, field.value));
        };
        (read_field(fields), ...);
        return outcome;
    }

    // The culprit is passed apart from the word because the word may come from a string value or
    // from a key, and only those know their position.
    static Outcome read_ruleset(std::string_view word, const auto& culprit, Ruleset& out) {
        const auto ruleset = parse_ruleset(word);
        if (!ruleset) {
            return fault(
                culprit,
                fmt::format("unknown variant `{}`, expected one of `normal`, `pvp`, `rp`", word));
        }
        out = *ruleset;
        return {};
    }

    static Outcome read_nothing(const toml::node& node) {
        if (node.is_value()) {
            return fault(node, fmt::format("expected table, found {}", scalar_type(node)));
        }
        // Either kind of empty container passes as nothing, so both `pvp = {}` and `pvp = []` do.
        if (node.is_table() ? node.as_table()->empty() : node.as_array()->empty()) return {};
        return fault(node, node.is_table() ? "expected empty table" : "expected empty array");
    }
};

Result<toml::table, TomlFault> parse(std::string_view text) {
    // The library throws on bad syntax; here that becomes an ordinary result, so callers handle
    // one kind of failure.
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const TomlFault complaint = fault(error, std::string(error.description())).error();
        // Only syntax errors need moving, because faults found later in the tree already point at
        // the start of their node.
        return std::unexpected(TomlFault::from_parser(text, complaint));
    }
}

Result<Config, TomlFault> read_config(std::string_view text) {
    Config config;
    TRY(Reader::read(TRY(parse(text)), config));
    return config;
}

}  // namespace

Result<Config> from_toml(std::string_view text) {
    auto config = read_config(text);
    // A fault holds only a position and a reason, so the text is needed again to show the line.
    if (!config) return fail("{}", config.error().report(text));
    return *std::move(config);
}

}  // namespace qvn
