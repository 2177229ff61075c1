-- Watches the simulated game's screen as the desktop app does: by its pixels alone.

local Game = require("sandbox.game.game")
local Scene = require("sandbox.game.scene")
local Wire = require("tests.addon.support.wire")

local CELL = 4
local FIXED = "\0\0\0\255\255\255\0\0\0\255\255\255\64\64\64\128\128\128\192\192\192\255\128\0"
local PATIENCE_SECONDS = 90

local Desktop = {}
Desktop.__index = Desktop

--- `state` is the latest main frame, `records` what has arrived, `aborts` the abort frames seen,
--- and `captions` the set of texts that were on screen. The strip is looked for `top` pixels down.
function Desktop.watch(game, top)
  return setmetatable({
    game = game, top = top or 0, records = {}, aborts = 0, captions = {}, pieces = {},
  }, Desktop)
end

--- The bytes of whole opaque cells at exactly these places; nil when one is not there.
local function readCells(cells, top, columns, rows)
  local bytes = {}
  for i = 0, columns * rows - 1 do
    local cell = cells[(top + math.floor(i / columns) * CELL) * 10000 + i % columns * CELL]
    if not (cell and cell.width == CELL and cell.height == CELL and cell.alpha == 1) then
      return nil
    end
    bytes[i + 1] = string.char(cell.r, cell.g, cell.b)
  end
  return table.concat(bytes)
end

local function collect(self, frame)
  local message = frame.stream
  if message and message.type == 2 then self.aborts = self.aborts + 1 end
  local id = message and message.id or frame.transfer
  local held = self.pieces[id] or {}
  self.pieces[id] = held
  if not message then
    held[frame.index + 1], held.whole = frame.data, frame
  elseif message.seq then
    held[message.seq + 1] = message.data
  else
    held.whole = message.manifest
  end

  if held.delivered or not held.whole or #held < held.whole.count then return end
  local bytes = table.concat(held)
  assert(#bytes == held.whole.length and Wire.adler32(bytes) == held.whole.sum, "bad transfer")
  held.delivered = true
  table.insert(self.records, Wire.record(bytes))
end

function Desktop:look()
  local cells = {}
  self.texts = {}
  for _, shape in ipairs(Scene.shapes(self.game.ui)) do
    cells[shape.y * 10000 + shape.x] = shape
    if shape.text then self.texts[#self.texts + 1], self.captions[shape.text] = shape.text, true end
  end
  local main = readCells(cells, self.top, 28, 1)
  assert(not main or main:sub(1, 24) == FIXED, "the fixed cells are off colour")
  self.state = main and Wire.mainFrame(main:sub(25))
  local bulk = readCells(cells, self.top + CELL, 128, 4)
  self.bulk = bulk and Wire.bulkFrame(bulk)
  if self.bulk then collect(self, self.bulk) end
end

--- Lets the game run, and looks at it once for every strip update. No error may reach the game.
function Desktop:run(seconds)
  for _ = 1, math.floor(seconds * 10 + 0.5) do
    self.game:run(6 * Game.FRAME_SECONDS)
    self:look()
  end
  assert(#self.game.errors == 0, self.game.errors[1])
  return self.state
end

--- Runs until `condition(state)` holds.
function Desktop:await(condition)
  for _ = 1, PATIENCE_SECONDS * 10 do
    if condition(self:run(0.1)) then return self.state end
  end
  error("the awaited state never came", 2)
end

--- Runs until the next record has arrived and the strip is free again; returns the record.
function Desktop:receive()
  local next = #self.records + 1
  self:await(function(state) return self.records[next] and state.transfer == 0 end)
  return self.records[next]
end

--- Lets a long time pass in a single frame.
function Desktop:skip(seconds)
  self.game:frame(seconds)
  return self:run(0.1)
end

function Desktop:hasFlag(bit)
  return math.floor(self.state.flags / bit) % 2 == 1
end

return Desktop
