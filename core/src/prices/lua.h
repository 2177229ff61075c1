#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/units.h"

/// Writes data as Lua source. The game runs that source, so only literals can be expressed, and
/// the text is plain ASCII whatever the strings hold.
namespace qvn::prices::lua {

/// Lua's numbers are doubles, which skip integers beyond this.
inline constexpr std::int64_t kMaxInteger = (std::int64_t{1} << 53) - 1;
inline constexpr std::int64_t kMinInteger = -(std::int64_t{1} << 31);
/// A longer string is cut, between characters.
inline constexpr std::size_t kMaxStringBytes = 4096;
inline constexpr int kMaxDepth = 8;
inline constexpr std::size_t kMaxFileBytes = 16_MiB;

struct LuaTable;
using LuaValue = std::variant<std::int64_t, bool, std::string, LuaTable>;

/// A table's entries, in the order that they are written.
struct LuaTable {
    struct Entry;

    /// Appends `name = value`.
    void set(std::string name, LuaValue value);

    /// Appends to the array part.
    void push(LuaValue value);

    std::vector<Entry> entries;
};

struct LuaTable::Entry {
    std::optional<std::string> name;
    LuaValue value;
};

/// A name that is not a lower-case letter followed by such letters, digits and underscores.
struct BadName {
    std::string name;
};
struct BadNumber {
    std::int64_t number;
};
struct TooDeep {};
struct TooLarge {
    std::size_t bytes;
};
using LuaWriteError = std::variant<BadName, BadNumber, TooDeep, TooLarge>;

/// The error as the user is shown it. `fmt` shows it this way too.
std::string describe(const LuaWriteError& error);

/// Appends `value`, which lies inside `depth` tables. After an error `out` holds a fragment.
Result<void, LuaWriteError> write_value(std::string& out, const LuaValue& value, int depth);

/// A whole file: one line that assigns `value` to `global`, which is written unchecked.
Result<std::string, LuaWriteError> render_global(std::string_view global, const LuaValue& value);

}  // namespace qvn::prices::lua

template <>
struct fmt::formatter<qvn::prices::lua::LuaWriteError> : fmt::formatter<std::string_view> {
    auto format(const qvn::prices::lua::LuaWriteError& error, format_context& out) const {
        return formatter<std::string_view>::format(describe(error), out);
    }
};
