/*
 * Puts C++ functions within reach of Lua as two modules. Each function finds the host through its
 * closure, reads its arguments from the Lua stack, acts on the window or the input, and returns
 * the number of results that it pushed. Bad arguments and a window that is not open raise Lua
 * errors, while opening a window and creating a folder report failure as results.
 */
#include "bindings.h"

#include <chrono>
#include <initializer_list>

#include "base/fs.h"

// Lua raises errors with longjmp, which runs no destructors. So each function here checks its
// arguments before it makes anything that has one.

namespace qvn::sandbox {
namespace {

using Seconds = std::chrono::duration<double>;

// Works only inside functions that `offer` registered, because it stores the host's address as
// their first upvalue.
Host& host_of(lua_State* lua) {
    return *static_cast<Host*>(lua_touserdata(lua, lua_upvalueindex(1)));
}

GameWindow& window_of(lua_State* lua) {
    // luaL_error does not return, so the line below is reached only with a window.
    if (!host_of(lua).window) luaL_error(lua, "the window is not open");
    return *host_of(lua).window;
}

int int_at(lua_State* lua, int index) {
    return static_cast<int>(luaL_checkinteger(lua, index));
}

Box box_at(lua_State* lua, int first) {
    // Braces evaluate from left to right, so the first bad argument is the one that the error
    // names.
    return {int_at(lua, first), int_at(lua, first + 1), int_at(lua, first + 2),
            int_at(lua, first + 3)};
}

template <class T>
int push_outcome(lua_State* lua, const Result<T>& result) {
    lua_pushboolean(lua, result.has_value());
    if (result) return 1;
    lua_pushstring(lua, result.error().message.c_str());
    return 2;
}

int open(lua_State* lua) {
    auto opened = GameWindow::open(luaL_checkstring(lua, 1), box_at(lua, 2));
    // A new window replaces and closes an earlier one; a failed attempt leaves the earlier one in
    // place.
    if (opened) host_of(lua).window = std::move(*opened);
    return push_outcome(lua, opened);
}

int move(lua_State* lua) {
    window_of(lua).move(int_at(lua, 1), int_at(lua, 2));
    return 0;
}

int retitle(lua_State* lua) {
    window_of(lua).retitle(luaL_checkstring(lua, 1));
    return 0;
}

int resize(lua_State* lua) {
    const int width = int_at(lua, 1);
    const int height = int_at(lua, 2);
    // The window itself does not check its new size, and X refuses a width or height of zero.
    luaL_argcheck(lua, width > 0 && height > 0, 1, "the window needs a size");
    window_of(lua).resize(width, height);
    return 0;
}

int set_color(lua_State* lua) {
    // The cast keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    const auto channel = [&](int index) { return static_cast<std::uint8_t>(int_at(lua, index)); };
    window_of(lua).set_color(channel(1), channel(2), channel(3));
    return 0;
}

int fill(lua_State* lua) {
    window_of(lua).fill(box_at(lua, 1));
    return 0;
}

int write(lua_State* lua) {
    window_of(lua).write(int_at(lua, 1), int_at(lua, 2), luaL_checkstring(lua, 3));
    return 0;
}

int present(lua_State* lua) {
    window_of(lua).present();
    return 0;
}

int repair(lua_State* lua) {
    window_of(lua).repair();
    return 0;
}

int now(lua_State* lua) {
    lua_pushnumber(lua, Seconds(std::chrono::steady_clock::now().time_since_epoch()).count());
    return 1;
}

int read_line(lua_State* lua) {
    const Seconds patience(luaL_checknumber(lua, 1));
    LineReader& input = host_of(lua).input;
    const auto line = input.read(duration_cast<std::chrono::nanoseconds>(patience));
    lua_pushstring(lua, line ? line->c_str() : nullptr);
    // The last line still comes with false; only the next call gives nil and true.
    lua_pushboolean(lua, !line && input.exhausted());
    return 2;
}

/// A folder that does not exist has none: the companion may not have created it yet.
int subfolders(lua_State* lua) {
    const Path folder = path_from_text(luaL_checkstring(lua, 1));
    lua_newtable(lua);
    int count = 0;
    for (const Path& name : fs::list(folder).value_or(std::vector<Path>{})) {
        if (!fs::is_folder(folder / name)) continue;
        lua_pushstring(lua, name.c_str());
        // Counting from 1, and only what was kept, gives Lua a list without gaps.
        lua_rawseti(lua, -2, ++count);
    }
    return 1;
}

int create_folder(lua_State* lua) {
    const Path folder = path_from_text(luaL_checkstring(lua, 1));
    return push_outcome(lua, context(fs::create_folders(folder), "creating {}", folder));
}

void offer(lua_State* lua, Host& host, const char* name, std::initializer_list<luaL_Reg> entries) {
    // `require` returns what it finds in this table before it searches for files. The table exists
    // once the standard libraries are open, so they have to be opened first. The final pop leaves
    // the stack as it was.
    lua_getfield(lua, LUA_REGISTRYINDEX, "_LOADED");
    lua_newtable(lua);
    for (const luaL_Reg& entry : entries) {
        lua_pushlightuserdata(lua, &host);
        lua_pushcclosure(lua, entry.func, 1);
        lua_setfield(lua, -2, entry.name);
    }
    lua_setfield(lua, -2, name);
    lua_pop(lua, 1);
}

}  // namespace

void offer_host_modules(lua_State* lua, Host& host) {
    offer(lua, host, "host.window",
          {{"open", open},
           {"move", move},
           {"resize", resize},
           {"retitle", retitle},
           {"setColor", set_color},
           {"fill", fill},
           {"write", write},
           {"present", present},
           {"repair", repair}});
    offer(lua, host, "host.system",
          {{"now", now},
           {"readLine", read_line},
           {"subfolders", subfolders},
           {"createFolder", create_folder}});
}

}  // namespace qvn::sandbox
