-- The simulated game. It has no clock of its own: time passes only in calls of `frame`.
--
-- The fields `faction`, `combat`, `shift`, `busy` (the message system is not ready) and `house` are
-- the state of the world, and may be set at any time. `chat` collects what addons print, and
-- `errors` what they raise.

local Addons = require("sandbox.game.addons")
local AuctionApi = require("sandbox.game.auction_api")
local Folder = require("sandbox.game.folder")
local Globals = require("sandbox.game.globals")
local House = require("sandbox.game.house")
local Timers = require("sandbox.game.timers")
local Tooltips = require("sandbox.game.tooltips")
local Ui = require("sandbox.game.ui")

local Game = { FRAME_SECONDS = 1 / 60 }
Game.__index = Game

--- A game at its login screen. `options.addons` is the AddOns folder; `saved`, `seed`, `auctions`,
--- `faction`, `width`, `height`, `startTime` (Unix seconds) and `profilerMs` (a clock) are
--- optional, as is `prepare(game)`, which may alter a session's `globals` before addons are loaded.
function Game.new(options)
  local game = setmetatable({
    addons = options.addons,
    saved = options.saved or Folder.inMemory({}),
    house = House.generate(options.seed or 1, options.auctions or 500),
    faction = options.faction or "Alliance",
    width = options.width or 960,
    height = options.height or 540,
    startTime = options.startTime or os.time(),
    profilerMs = options.profilerMs or function() return os.clock() * 1000 end,
    prepare = options.prepare,
    clock = 0, combat = false, shift = false, busy = false, houseOpen = false,
    chat = {}, errors = {},
  }, Game)

  function game.protect(fn, ...)
    local succeeded, message = pcall(fn, ...)
    if not succeeded then table.insert(game.errors, tostring(message)) end
  end
  return game
end

----------------------------------------------------------------------------------------------------
-- Sessions

local function startSession(game, isReload)
  game.houseOpen, game.loaded, game.timers = false, {}, Timers.new()
  game.globals = Globals.new(game)
  game.globals.C_AuctionHouse = AuctionApi.new(game)
  game.ui = Ui.new(game.globals, game.protect)
  game.ui:resize(game.width, game.height)
  game.tooltips = Tooltips.new(game.ui)
  if game.prepare then game.prepare(game) end

  for _, addon in ipairs(Addons.inLoadOrder(game.addons)) do
    Addons.load(addon, game.addons, game.saved, game.globals, game.protect)
    game.loaded[addon.name] = addon
    game.ui:fire("ADDON_LOADED", addon.name)
  end
  game.ui:fire("PLAYER_LOGIN")
  game.ui:fire("PLAYER_ENTERING_WORLD", not isReload, isReload)
end

function Game:login()
  startSession(self, false)
end

function Game:logout()
  self.ui:fire("PLAYER_LOGOUT")
  for _, addon in pairs(self.loaded) do Addons.save(addon, self.saved, self.globals) end
end

--- Reads the AddOns folder anew. Only the saved variables and the world outlive this.
function Game:reload()
  self:logout()
  startSession(self, true)
end

----------------------------------------------------------------------------------------------------
-- Time

function Game:serverTime()
  return self.startTime + math.floor(self.clock)
end

function Game:after(seconds, callback)
  self.timers:add(self.clock + seconds, callback)
end

--- One frame that took `elapsed` seconds.
function Game:frame(elapsed)
  self.clock = self.clock + elapsed
  self.timers:runDue(self.clock, self.protect)
  self.ui:update(elapsed)
end

--- The frames of so many seconds, at once.
function Game:run(seconds)
  for _ = 1, math.floor(seconds / Game.FRAME_SECONDS + 0.5) do self:frame(Game.FRAME_SECONDS) end
end

----------------------------------------------------------------------------------------------------
-- What the player does

function Game:openHouse()
  self.houseOpen = true
  self.ui:fire("AUCTION_HOUSE_SHOW")
  local house = self.globals.C_AuctionHouse
  if house then house.SearchForFavorites({}) end
end

function Game:closeHouse()
  self.houseOpen = false
  self.ui:fire("AUCTION_HOUSE_CLOSED")
end

--- Searches the open auction house for everything.
function Game:browse()
  self.globals.C_AuctionHouse.SendBrowseQuery({ searchString = "" })
end

function Game:resize(width, height)
  self.width, self.height = width, height
  self.ui:resize(width, height)
  self.ui:fire("DISPLAY_SIZE_CHANGED")
end

--- The tooltip of an item with a suffix (nil for none); see `Tooltips:show`.
function Game:tooltip(id, suffix, how)
  return self.tooltips:show(House.goodOf(self.house, id, suffix or 0), how or {})
end

-- The escapes of the chat that show nothing: a colour's start and end, a link's hidden part and its
-- end, and a texture, which is drawn and not written.
local SILENT_ESCAPES = { "^|c%x%x%x%x%x%x%x%x", "^|r", "^|H.-|h", "^|h", "^|T.-|t" }

--- A line as the chat frame shows it. "||" is one bar, and a bar that starts no escape stays.
local function asShown(line)
  local shown, at = {}, 1
  while true do
    local bar = line:find("|", at, true)
    if not bar then
      shown[#shown + 1] = line:sub(at)
      return table.concat(shown)
    end
    shown[#shown + 1] = line:sub(at, bar - 1)
    local escape = line:sub(bar, bar + 1) == "||" and "||"
    for _, pattern in ipairs(SILENT_ESCAPES) do escape = escape or line:match(pattern, bar) end
    if escape == "||" or not escape then shown[#shown + 1] = "|" end
    at = bar + (escape and #escape or 1)
  end
end

--- The lines printed since the last call, as the player reads them.
function Game:takeChat()
  local lines = self.chat
  self.chat = {}
  for i, line in ipairs(lines) do lines[i] = asShown(line) end
  return lines
end

--- Types a slash command into the chat; false when no addon has registered it.
function Game:slash(line)
  local command, rest = line:match("^(%S+)%s?(.*)$")
  for name, handler in pairs(self.globals.SlashCmdList) do
    if self.globals["SLASH_" .. name .. "1"] == command:lower() then
      self.protect(handler, rest)
      return true
    end
  end
  return false
end

return Game
