-- The globals of addon code: Lua without files, modules or the operating system, and the functions
-- of the game's interface that need no module of their own.

local House = require("sandbox.game.house")
local Secret = require("sandbox.game.secret")

local BASE_FUNCTIONS = {
  "assert", "error", "getmetatable", "ipairs", "next", "pairs", "pcall", "rawequal", "rawget",
  "rawset", "select", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
}
local CLIENT = { version = "1.60.1", build = "70009", date = "Jan 1 2026", interface = 16001 }

local Globals = {}

local function copyOf(library)
  local copy = {}
  for name, value in pairs(library) do copy[name] = value end
  return copy
end

local function conversionAt(pattern, position)
  for conversion in pattern:gmatch("%%[-+ #%d.]*(.)") do
    if conversion ~= "%" then position = position - 1 end
    if position == 0 then return conversion end
  end
  return nil
end

--- string.format as the game has it, where "%d" is 32 bits wide.
local function format(pattern, ...)
  for i = 1, select("#", ...) do
    local value = select(i, ...)
    local isWide = type(value) == "number" and math.abs(value) >= 2 ^ 31
    if isWide and conversionAt(pattern, i) == "d" then
      error("integer overflow attempting to store " .. value, 2)
    end
  end
  return string.format(pattern, ...)
end

local function hooksecurefunc(owner, name, hook)
  local original = assert(owner[name], "hooksecurefunc: no such function")
  owner[name] = function(...)
    local results = { original(...) }
    hook(...)
    return unpack(results)
  end
end

local function addLua(globals)
  for _, name in ipairs(BASE_FUNCTIONS) do globals[name] = _G[name] end
  globals._G, globals.math, globals.table = globals, copyOf(math), copyOf(table)
  globals.string = copyOf(string)
  globals.string.format, globals.string.dump, globals.math.randomseed = format, nil, nil
end

local function addGame(globals, game)
  globals.issecretvalue, globals.hooksecurefunc = Secret.is, hooksecurefunc
  globals.SlashCmdList = {}
  globals.C_Timer = { After = function(seconds, callback) game:after(seconds, callback) end }
  globals.C_AddOns = { IsAddOnLoaded = function(name) return game.loaded[name] ~= nil end }
  globals.C_Item = {
    GetItemInfo = function(id) return "Item " .. id, "item:" .. id, 1, House.levelOf(id) end,
  }

  function globals.print(...)
    local words = {}
    for i = 1, select("#", ...) do words[i] = tostring((select(i, ...))) end
    table.insert(game.chat, table.concat(words, " "))
  end

  function globals.CreateFrame(kind, name, parent)
    assert(kind == "Frame", "CreateFrame: unknown frame type")
    return game.ui:newFrame(name, parent and parent[0]).handle
  end

  function globals.GetTime() return game.clock end
  function globals.GetServerTime() return game:serverTime() end
  function globals.debugprofilestop() return game.profilerMs() end
  function globals.InCombatLockdown() return game.combat end
  function globals.IsShiftKeyDown() return game.shift end
  function globals.UnitFactionGroup(unit) return unit == "player" and game.faction or nil end
  function globals.GetPhysicalScreenSize() return game.width, game.height end

  function globals.GetBuildInfo()
    return CLIENT.version, CLIENT.build, CLIENT.date, CLIENT.interface
  end
end

--- Fresh globals for one session of `game`.
function Globals.new(game)
  local globals = {}
  addLua(globals)
  addGame(globals, game)
  return globals
end

return Globals
