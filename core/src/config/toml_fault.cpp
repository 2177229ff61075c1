/*
 * Moves a parser's complaint back to where the fault begins and prints it with the offending line.
 * Both work on that line as code points, so a column counts characters and not bytes.
 */
#include "config/toml_fault.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8.h"

namespace qvn {
namespace {

std::string_view line_of(std::string_view text, std::size_t number) {
    constexpr std::string_view kByteOrderMark = "\uFEFF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const auto lines = text::split(text, '\n');
    // The clamp keeps a line number of 0, or one past the end, on an existing line.
    const std::string_view line = lines[std::clamp<std::size_t>(number, 1, lines.size()) - 1];
    return line.substr(0, line.size() - line.ends_with('\r'));
}

/// What stands on the fault's line before it, with one element for each column.
std::u32string lead_up_to(std::string_view text, const TomlFault& fault) {
    std::u32string lead;
    // Column 5 gives at most four elements; a line that is shorter gives all it has.
    for (auto rest = line_of(text, fault.line); !rest.empty() && lead.size() + 1 < fault.column;) {
        const utf8::Character next = utf8::first(rest);
        lead += next.code;
        rest.remove_prefix(next.size);
    }
    return lead;
}

/// The column of the key that `lead` ends with: the line's first, or one in an inline table.
std::size_t column_of_key(std::u32string_view lead) {
    std::size_t start = lead.size();
    while (start > 0 && lead[start - 1] != '{' && lead[start - 1] != ',') {
        const char32_t last = lead[--start];
        // Jumps from a closing quote to its opening one, so that a comma or brace inside a quoted
        // key does not end the search.
        if (last == '"' || last == '\'') start = std::min(start, lead.substr(0, start).rfind(last));
    }
    // Skips the blanks after the brace or comma: for "x = {a = 1, a" the comma is at index 10 and
    // the key at index 12, which is column 13.
    return 1 + std::min(lead.find_first_not_of(U" \t", start), lead.size());
}

/// The column of the number that `lead` ends with.
std::size_t column_of_number(std::u32string_view lead) {
    const std::size_t before = lead.find_last_of(U" \t=,[");
    // One step past the separator and one more to count from 1: in "port = 99" the last blank is
    // at index 6, so the number is at column 8.
    return before == lead.npos ? 1 : before + 2;
}

}  // namespace

TomlFault TomlFault::from_parser(std::string_view text, TomlFault complaint) {
    const std::u32string lead = lead_up_to(text, complaint);
    if (complaint.reason.contains("cannot redefine existing")) {
        return {complaint.line, column_of_key(lead), "duplicate key"};
    }
    if (complaint.reason.ends_with("is not representable in 64 bits")) {
        complaint.column = column_of_number(lead);
    }
    return complaint;
}

std::string TomlFault::report(std::string_view text) const {
    // As wide as the line number, so that the bars line up; the caret is right-aligned in a field
    // as wide as its column.
    const std::string margin(fmt::formatted_size("{}", line), ' ');
    return fmt::format(
        "TOML parse error at line {0}, column {1}\n"
        "{2} |\n"
        "{0} | {3}\n"
        "{2} | {4:>{1}}\n"
        "{5}",
        line, column, margin, line_of(text, line), '^', reason);
}

}  // namespace qvn
