-- The line commands that drive the game in real time. README.md lists them.

local House = require("sandbox.game.house")

local Console = {}

local function fail(message)
  error(message, 0)
end

local function number(word)
  return tonumber(word or "") or fail("a number is needed")
end

local function switch(field)
  return function(game, _, word)
    if word ~= "on" and word ~= "off" then fail("on or off is needed") end
    game[field] = word == "on"
  end
end

local function goodText(good)
  return ("item=%d suffix=%d species=%d"):format(good.id, good.suffix, good.species)
end

local function offerText(offer)
  return ("%s auctions=%d quantity=%d lowest=%.0f name=%s"):format(
    goodText(offer.good), offer.auctions, offer.quantity, offer.lowest, offer.good.name)
end

local function auctionText(a)
  return ("%s count=%d buyout=%.0f timeLeft=%d minBid=%.0f bid=%.0f minIncrement=%.0f"):format(
    goodText(a.good), a.count, a.buyout, a.timeLeft, a.minBid, a.bid, a.minIncrement)
end

--- A line for each of the records, or only for those of one item.
local function listing(records, item, describe)
  local lines, id = {}, item and number(item)
  for _, record in ipairs(records) do
    if not id or record.good.id == id then lines[#lines + 1] = describe(record) end
  end
  return lines
end

-- Each takes the game, its window and the words behind the command, and may return lines.
local COMMANDS = { combat = switch("combat"), busy = switch("busy"), shift = switch("shift") }

function COMMANDS.open(game) game:openHouse() end
function COMMANDS.close(game) game:closeHouse() end
function COMMANDS.reload(game) game:reload() end
function COMMANDS.chat(game) return game:takeChat() end
function COMMANDS.errors(game) return game.errors end
function COMMANDS.skip(game, _, seconds) game:frame(number(seconds)) end
function COMMANDS.move(_, window, x, y) window.move(number(x), number(y)) end
function COMMANDS.title(_, window, ...) window.retitle(table.concat({ ... }, " ")) end

function COMMANDS.resize(game, window, width, height)
  window.resize(number(width), number(height))
  game:resize(number(width), number(height))
end

function COMMANDS.browse(game)
  if not game.houseOpen then fail("the auction house is closed") end
  game:browse()
end

function COMMANDS.restock(game, _, seed, auctions)
  game.house = House.generate(number(seed), auctions and number(auctions) or #game.house.auctions)
end

function COMMANDS.offers(game, _, item)
  return listing(House.offers(game.house), item, offerText)
end

function COMMANDS.auctions(game, _, item)
  return listing(game.house.auctions, item, auctionText)
end

function COMMANDS.tooltip(game, _, item, stack)
  if not item then return game.tooltips:hide() end
  local id, suffix = item:match("^([^:]*):?(.*)$")
  local how = { stack = stack and number(stack) }
  local lines = game:tooltip(number(id), suffix ~= "" and number(suffix), how)
  for i, line in ipairs(lines) do
    lines[i] = line.right == "" and line.left or line.left .. "\t" .. line.right
  end
  return lines
end

local function run(game, window, line)
  if line:find("^/") then
    if not game:slash(line) then fail("no addon knows " .. line:match("^%S+")) end
    return game:takeChat()
  end
  local words = {}
  for word in line:gmatch("%S+") do words[#words + 1] = word end
  local command = COMMANDS[words[1]] or fail("unknown command: " .. line)
  return command(game, window, unpack(words, 2))
end

--- Carries out one command and returns its answer: indented lines, then "ok" or "error: why".
function Console.answer(game, window, line)
  local succeeded, result = pcall(run, game, window, line)
  if not succeeded then return "error: " .. tostring(result) .. "\n" end
  local parts = {}
  for i, text in ipairs(result or {}) do parts[i] = "  " .. text:gsub("\n", " ") .. "\n" end
  return table.concat(parts) .. "ok\n"
end

return Console
