#include "prices/lua.h"

#include <algorithm>
#include <utility>

#include "base/overloaded.h"
#include "base/text.h"

namespace qvn::prices::lua {
namespace {

using Written = Result<void, LuaWriteError>;

bool is_name(std::string_view name) {
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto may_follow = [&](char c) {
        return is_lower(c) || text::is_ascii_digit(c) || c == '_';
    };
    return !name.empty() && is_lower(name.front()) && std::ranges::all_of(name, may_follow);
}

std::string_view cut_to_limit(std::string_view text) {
    if (text.size() <= kMaxStringBytes) return text;
    const auto continues_a_character = [](char byte) { return (byte & 0xC0) == 0x80; };
    std::size_t size = kMaxStringBytes;
    while (size > 0 && continues_a_character(text[size])) --size;
    return text.substr(0, size);
}

Written write(std::string& out, std::int64_t number, int) {
    if (number < kMinInteger || number > kMaxInteger) return std::unexpected(BadNumber{number});
    out += fmt::to_string(number);
    return {};
}

Written write(std::string& out, bool flag, int) {
    out += flag ? "true" : "false";
    return {};
}

void write_escaped(std::string& out, char c) {
    if (c == '"' || c == '\\') {
        out += {'\\', c};
    } else {
        // Always three digits, so that a digit that follows is not read as part of the escape.
        out += fmt::format("\\{:03}", static_cast<unsigned char>(c));
    }
}

Written write(std::string& out, const std::string& text, int) {
    const auto needs_escape = [](char c) { return c < ' ' || c > '~' || c == '"' || c == '\\'; };
    out += '"';
    for (std::string_view rest = cut_to_limit(text);;) {
        const auto special = std::ranges::find_if(rest, needs_escape);
        out += std::string_view(rest.begin(), special);
        if (special == rest.end()) break;
        write_escaped(out, *special);
        rest = {special + 1, rest.end()};
    }
    out += '"';
    return {};
}

Written write(std::string& out, const LuaTable& table, int depth) {
    if (depth >= kMaxDepth) return std::unexpected(TooDeep{});
    out += '{';
    for (std::string_view separator; const auto& [name, value] : table.entries) {
        out += std::exchange(separator, ", ");
        if (name) {
            if (!is_name(*name)) return std::unexpected(BadName{*name});
            out.append(*name).append(" = ");
        }
        TRY(write_value(out, value, depth + 1));
    }
    out += '}';
    return {};
}

}  // namespace

void LuaTable::set(std::string name, LuaValue value) {
    entries.push_back({std::move(name), std::move(value)});
}

void LuaTable::push(LuaValue value) {
    entries.push_back({std::nullopt, std::move(value)});
}

std::string describe(const LuaWriteError& error) {
    return std::visit(
        Overloaded{
            [](const BadName& bad) { return fmt::format("invalid table key {}", bad.name); },
            [](BadNumber bad) { return fmt::format("integer {} out of range", bad.number); },
            [](TooDeep) { return fmt::format("tables nested deeper than {}", kMaxDepth); },
            [](TooLarge large) {
                return fmt::format("the file would be {} bytes, over {}", large.bytes,
                                   kMaxFileBytes);
            },
        },
        error);
}

Written write_value(std::string& out, const LuaValue& value, int depth) {
    return std::visit([&](const auto& held) { return write(out, held, depth); }, value);
}

Result<std::string, LuaWriteError> render_global(std::string_view global, const LuaValue& value) {
    std::string out = fmt::format("{} = ", global);
    TRY(write_value(out, value, 0));
    out += '\n';
    if (out.size() > kMaxFileBytes) return std::unexpected(TooLarge{out.size()});
    return out;
}

}  // namespace qvn::prices::lua
