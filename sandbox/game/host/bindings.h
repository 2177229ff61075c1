#pragma once

#include <memory>

#include <lua.hpp>

#include "game_window.h"
#include "line_reader.h"

namespace qvn::sandbox {

/// What the Lua side works through.
struct Host {
    std::unique_ptr<GameWindow> window;
    LineReader input;
};

/// Makes two modules available to `require`. `host` must outlive `lua`. The functions marked ?
/// answer true, or false and a message.
///
///     host.window   open(title, x, y, w, h)?, move(x, y), resize(w, h), setColor(r, g, b),
///                   fill(x, y, w, h), write(x, y, text), present(), repair()
///     host.system   now() -> seconds, readLine(seconds) -> line or nil, whether input has ended,
///                   subfolders(path) -> names, createFolder(path)?
void offer_host_modules(lua_State* lua, Host& host);

}  // namespace qvn::sandbox
