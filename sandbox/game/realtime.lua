-- Runs the game in real time. qvn-game starts this with its command line, and lends it what Lua
-- lacks as the modules "host.window" and "host.system" (see host/bindings.h).

local Console = require("sandbox.game.console")
local Folder = require("sandbox.game.folder")
local Game = require("sandbox.game.game")
local Scene = require("sandbox.game.scene")
local system = require("host.system")
local window = require("host.window")

local USAGE = "usage: qvn-game --addons FOLDER [--saved FOLDER] [--seed N] [--auctions N] "
  .. "[--faction Alliance|Horde] [--x N] [--y N] [--width N] [--height N] [--title TEXT]"
local WORLD = { r = 38, g = 52, b = 46 } -- the colour of everything behind the interface

local function folderAt(path)
  return Folder.onDisk(path, system.subfolders)
end

local function createdFolderAt(path)
  assert(system.createFolder(path))
  return folderAt(path)
end

local function faction(name)
  return ({ alliance = "Alliance", horde = "Horde" })[name:lower()]
end

local OPTIONS = {
  addons = folderAt, saved = createdFolderAt, faction = faction, seed = tonumber,
  auctions = tonumber, x = tonumber, y = tonumber, width = tonumber, height = tonumber,
  title = tostring,
}

local function parseOptions(arguments)
  local options = {}
  for i = 1, #arguments, 2 do
    local name, text = arguments[i]:match("^%-%-(.+)"), arguments[i + 1]
    local value = OPTIONS[name] and text and OPTIONS[name](text)
    if not value then error(USAGE, 0) end
    options[name] = value
  end
  if not options.addons then error(USAGE, 0) end
  return options
end

-- The window draws opaque colours only, so a translucent one is mixed with the world's.
local function opaqueColor(shape)
  local function mix(channel)
    return math.floor(shape[channel] * shape.alpha + WORLD[channel] * (1 - shape.alpha) + 0.5)
  end
  return mix("r"), mix("g"), mix("b")
end

local function toLatin1(text)
  return (text:gsub("([\194\195])([\128-\191])", function(lead, tail)
    return string.char(lead:byte() % 4 * 64 + tail:byte() % 64)
  end))
end

local function draw(game)
  window.setColor(WORLD.r, WORLD.g, WORLD.b)
  window.fill(0, 0, game.width, game.height)
  for _, shape in ipairs(Scene.shapes(game.ui)) do
    window.setColor(opaqueColor(shape))
    if shape.text then
      window.write(shape.x, shape.y, toLatin1(shape.text))
    else
      window.fill(shape.x, shape.y, shape.width, shape.height)
    end
  end
  window.present()
end

local function say(text)
  io.write(text)
  io.flush()
end

--- Answers commands until the clock reads `deadline`; false when it is time to quit.
local function serveUntil(game, deadline)
  repeat
    local line, closed = system.readLine(deadline - system.now())
    if closed or line == "quit" then return false end
    if line and line:find("%S") then say(Console.answer(game, window, line)) end
  until system.now() >= deadline
  return true
end

local function play(game)
  local lastFrame, nextFrame = system.now(), system.now()
  local drawnUi, drawnRevision = game.ui, game.ui.revision
  while serveUntil(game, nextFrame) do
    -- As in the game, what a frame painted appears only when that frame ends, as the next begins.
    if game.ui ~= drawnUi or game.ui.revision ~= drawnRevision then
      draw(game)
      drawnUi, drawnRevision = game.ui, game.ui.revision
    end
    window.repair()
    local now = system.now()
    game:frame(now - lastFrame)
    -- A late frame delays the following ones; they are not rushed to make up for it.
    lastFrame, nextFrame = now, math.max(nextFrame + Game.FRAME_SECONDS, now)
  end
end

local options = parseOptions({ ... })
math.randomseed(system.now() * 1000 % 2 ^ 31)
local game = Game.new(options)
local title = options.title or "World of Warcraft"
assert(window.open(title, options.x or 0, options.y or 0, game.width, game.height))
game:login()
draw(game)
say("ready\n")
play(game)
game:logout()
