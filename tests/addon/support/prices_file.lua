-- Writes prices files for the addon to read.

local Addons = require("sandbox.game.addons")

local PricesFile = { NOW = 1800000000, MARKET = "forever.normal.alliance.us" }

local ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

function PricesFile.numbers(list)
  local text = ""
  for _, value in ipairs(list) do
    repeat
      local digit = value % 32 + (value >= 32 and 32 or 0)
      text, value = text .. ALPHABET:sub(digit + 1, digit + 1), math.floor(value / 32)
    until value == 0
  end
  return text
end

local function rowText(row, previousItem)
  local points = row.points or {}
  return PricesFile.numbers({
    row.item - previousItem, row.v or 0, row.price or 0, row.qty and row.qty + 1 or 0, row.age or 0,
    row.close1 or 0, row.close7 or 0, row.low7 or 0, row.high7 or 0, #points, unpack(points),
  })
end

--- A market of sorted rows { item, v, price, qty, age, close1, ... }, `fields.perPage` to a page.
function PricesFile.market(rows, fields)
  fields = fields or {}
  local keys, pages = {}, {}
  for i, row in ipairs(rows) do
    if (i - 1) % (fields.perPage or 100) == 0 then
      keys[#keys + 1], pages[#pages + 1] = row.item + 2 ^ 31 * (row.v or 0), rowText(row, 0)
    else
      pages[#pages] = pages[#pages] .. rowText(row, rows[i - 1].item)
    end
  end
  return {
    id = fields.id or PricesFile.MARKET, at = fields.at or PricesFile.NOW, scan = 0,
    book = fields.book or 0, day = 0, n = #rows, keys = keys, pages = pages,
  }
end

--- A file's table: that of a desktop app without prices, with `fields` laid over it.
function PricesFile.content(fields)
  local content = { v = 1, at = 0, src = "app", markets = {}, strip = { kinds = { 6, 7 } } }
  for name, value in pairs(fields) do content[name] = value end
  return content
end

function PricesFile.source(global, fields)
  return global .. " = " .. Addons.serialize(PricesFile.content(fields))
end

return PricesFile
