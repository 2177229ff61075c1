// qvn-game: runs the simulated game's Lua (../realtime.lua) with a window and a clock.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include <sys/prctl.h>

#include "bindings.h"

namespace qvn::sandbox {
namespace {

// Linux keeps at most 15 bytes of a name set through prctl, and this one fits.
constexpr auto kProcessName = "Wow.exe";  // the companion knows the game by its name
constexpr auto kModulePath = QVN_SOURCE_FOLDER "/?.lua";
constexpr auto kScript = QVN_SOURCE_FOLDER "/sandbox/game/realtime.lua";

Result<void> run_script(lua_State* lua, std::span<char*> arguments) {
    lua_getglobal(lua, "package");
    // Replaces the default search path, so `require("a.b")` looks for a/b.lua under the source
    // folder and nowhere else on disk for Lua files.
    lua_pushstring(lua, kModulePath);
    lua_setfield(lua, -2, "path");

    const int count = static_cast<int>(arguments.size());
    // One slot more than the arguments, for the loaded script beneath them.
    if (!lua_checkstack(lua, count + 1)) return fail("too many arguments");
    if (luaL_loadfile(lua, kScript) != 0) return fail("{}", lua_tostring(lua, -1));
    for (const char* argument : arguments) lua_pushstring(lua, argument);
    // Errors that the bound functions raise while the script runs end up here as a message.
    if (lua_pcall(lua, count, 0, 0) != 0) return fail("{}", lua_tostring(lua, -1));
    return {};
}

Result<void> run(std::span<char*> arguments) {
    prctl(PR_SET_NAME, kProcessName);
    // Declared before the Lua state and so destroyed after it, since the closures hold its
    // address.
    Host host;
    const std::unique_ptr<lua_State, decltype(&lua_close)> lua(luaL_newstate(), lua_close);
    luaL_openlibs(lua.get());
    offer_host_modules(lua.get(), host);
    return run_script(lua.get(), arguments);
}

}  // namespace
}  // namespace qvn::sandbox

int main(int argc, char** argv) {
    const auto ran = qvn::sandbox::run(std::span(argv, argc).subspan(1));
    if (!ran) fmt::print(stderr, "qvn-game: {}\n", ran.error());
    return ran ? EXIT_SUCCESS : EXIT_FAILURE;
}
