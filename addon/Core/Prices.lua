-- Reads prices files (link-v1): checks their shape, chooses a market's table, decodes its pages as
-- lookups need them and lays this session's own scans on top. No game calls.

local _, ns = ...

local Strip = ns.Strip
local floor, min, max = math.floor, math.min, math.max

local Prices = {
  V = 1,
  KEY_BASE = Strip.KEY_BASE,
  MAX_ITEM = Strip.MAX_ITEM,
  MAX_V = Strip.MAX_V,
  MAX_INT = 2 ^ 53 - 1,
  MAX_MARKETS = 6,
  SPARK_DAYS = 7,
  SPARK_SCALE = 1000,
  CACHE = 8, -- decoded pages kept for a market
  STALE_MIN = 300,
  STALE_MAX = 14400,
  RULESETS = { normal = true, pvp = true, rp = true },
  DEFAULT_RULESET = "normal",
  MAIN_GLOBAL = "Quillvane_Prices",
  APP_GLOBAL = "Quillvane_AppPrices",
  isInt = Strip.isWhole,
}
ns.Prices = Prices

local isInt = Prices.isInt
local MAX_COUNT = 2 ^ 53
local MAX_STRIP_KINDS = 16

----------------------------------------------------------------------------------------------------
-- Keys and markets

--- The item id and the variant of a key.
function Prices.split(key)
  return key % Prices.KEY_BASE, floor(key / Prices.KEY_BASE)
end

--- The order of a file's rows: by item, then by variant. It is not the keys' numeric order.
local function before(a, b)
  local itemA, itemB = a % Prices.KEY_BASE, b % Prices.KEY_BASE
  return itemA < itemB or (itemA == itemB and a < b)
end

local function isKeyOf(item, v)
  return isInt(item, 1, Prices.MAX_ITEM) and v <= Prices.MAX_V and v ~= Strip.PET_V
end

--- The id of a market; nil unless the ruleset is known and the faction is "Alliance" or "Horde".
function Prices.marketId(ruleset, faction)
  if not (Prices.RULESETS[ruleset] and Strip.FACTIONS[faction]) then return nil end
  return "forever." .. ruleset .. "." .. faction:lower() .. ".us"
end

local function isMarketId(id)
  if type(id) ~= "string" then return false end
  local ruleset, faction = id:match("^forever%.(%l+)%.(%l+)%.us$")
  return Prices.RULESETS[ruleset] and (faction == "alliance" or faction == "horde")
end

----------------------------------------------------------------------------------------------------
-- A file's shape

local function hasValidPages(market)
  local keys, pages = market.keys, market.pages
  if type(keys) ~= "table" or type(pages) ~= "table" or #keys ~= #pages then return false end
  for i = 1, #keys do
    local key = keys[i]
    if not (isInt(key, 1, Prices.MAX_INT) and isKeyOf(Prices.split(key))) then return false end
    if type(pages[i]) ~= "string" or (i > 1 and not before(keys[i - 1], key)) then return false end
  end
  return true
end

local MARKET_NUMBERS = { "at", "scan", "book", "day", "n" }

local function isMarket(market)
  if type(market) ~= "table" or not isMarketId(market.id) then return false end
  for _, name in ipairs(MARKET_NUMBERS) do
    if not isInt(market[name], 0, MAX_COUNT) then return false end
  end
  return hasValidPages(market)
end

local function hasValidHeader(t)
  return isInt(t.at, 0, MAX_COUNT) and type(t.src) == "string" and type(t.markets) == "table"
    and (t.server == nil or type(t.server) == "string")
    and (t.env == nil or type(t.env) == "string")
end

--- Returns `t` when it has the shape of a prices file, else nil and the reason ("none" for no file
--- at all). Pages are not decoded here: that would stall the login.
function Prices.validate(t)
  if t == nil then return nil, "none" end
  if type(t) ~= "table" or t.v ~= Prices.V then return nil, "not version 1" end
  if not hasValidHeader(t) then return nil, "bad header" end
  if #t.markets > Prices.MAX_MARKETS then return nil, "too many markets" end
  for i = 1, #t.markets do
    if not isMarket(t.markets[i]) then return nil, "bad market" end
  end
  local seen = {}
  for _, market in ipairs(t.markets) do
    if seen[market.id] then return nil, "a market twice" end
    seen[market.id] = true
  end
  return t
end

local function tableAt(t, name)
  return type(t) == "table" and type(t[name]) == "table" and t[name] or nil
end

--- The well-typed ones among the file's settings `scan`, `book`, `live` and `stale`.
function Prices.settings(t)
  local given, settings = tableAt(t, "settings") or {}, {}
  for _, name in ipairs({ "scan", "book", "live" }) do
    if type(given[name]) == "boolean" then settings[name] = given[name] end
  end
  if isInt(given.stale, -2 ^ 31, MAX_COUNT) then
    settings.stale = min(max(given.stale, Prices.STALE_MIN), Prices.STALE_MAX)
  end
  return settings
end

--- Whether the desktop app that wrote the file takes order books as streams.
function Prices.streamSupported(t)
  local listed, count = {}, 0
  for _, kind in pairs(tableAt(tableAt(t, "strip"), "kinds") or {}) do
    count = count + 1
    if type(kind) ~= "number" or kind ~= kind or count > MAX_STRIP_KINDS then return false end
    listed[kind] = true
  end
  return listed[Strip.KIND.stream] and listed[Strip.KIND.streamedBook] or false
end

----------------------------------------------------------------------------------------------------
-- Choosing between the addon's own file (`main`) and the desktop app's (`app`); either may be nil

--- The market `id` of a validated file, or nil.
function Prices.find(t, id)
  if not t then return nil end
  for _, market in ipairs(t.markets) do
    if market.id == id then return market end
  end
  return nil
end

--- The ruleset to show, and whose choice it is: "yours", "app" or "default".
function Prices.ruleset(choice, app)
  if Prices.RULESETS[choice] then return choice, "yours" end
  if app and Prices.RULESETS[app.ruleset] then return app.ruleset, "app" end
  return Prices.DEFAULT_RULESET, "default"
end

--- The newer table of a market and its source, "app" (also on a tie) or "main"; nil without one.
function Prices.choose(main, app, id)
  local ofMain, ofApp = Prices.find(main, id), Prices.find(app, id)
  if ofApp and (not ofMain or ofApp.at >= ofMain.at) then return ofApp, "app" end
  if ofMain then return ofMain, "main" end
  return nil
end

local NO_MARKET = { id = "", at = 0, scan = 0, book = 0, day = 0, n = 0, keys = {}, pages = {} }

--- The times of the newest scan and the newest order book that either file knows; 0 for none.
function Prices.newest(main, app, id)
  local ofMain, ofApp = Prices.find(main, id) or NO_MARKET, Prices.find(app, id) or NO_MARKET
  return max(ofMain.scan, ofApp.scan), max(ofMain.book, ofApp.book)
end

----------------------------------------------------------------------------------------------------
-- Pages

local ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local DIGIT_OF = {}
for i = 1, #ALPHABET do DIGIT_OF[ALPHABET:byte(i)] = i - 1 end

local MAX_DIGITS = 11
local ROW_FIELDS = 10

--- Reads the number at `pos`: five bits a character, lowest first, up to the first character below
--- 32. Returns it with the position behind it, or nil when there is no whole number there.
function Prices.read(s, pos)
  local value, weight = 0, 1
  for i = pos, pos + MAX_DIGITS - 1 do
    local digit = DIGIT_OF[s:byte(i)]
    if not digit then return nil end
    value = value + digit % 32 * weight
    if digit < 32 then return value, i + 1 end
    weight = weight * 32
  end
  return nil
end

--- Reads `count` numbers into `list`; returns the position behind them, or nil.
local function readNumbers(s, pos, count, list)
  for i = 1, count do
    list[i], pos = Prices.read(s, pos)
    if not pos then return nil end
  end
  return pos
end

local rowFields = {}

--- The row at `pos` and the position behind it, or nil. Its item counts from `previousItem`.
local function readRow(s, pos, previousItem)
  pos = readNumbers(s, pos, ROW_FIELDS, rowFields)
  if not pos then return nil end
  local step, v, price, qty, age, close1, close7, low7, high7, count = unpack(rowFields)
  if not isKeyOf(previousItem + step, v) then return nil end
  if count > Prices.SPARK_DAYS or (count > 0 and high7 == 0) then return nil end

  local points = {}
  pos = readNumbers(s, pos, count, points)
  if not pos or max(0, unpack(points)) > Prices.SPARK_SCALE then return nil end
  return {
    key = Strip.keyOf(previousItem + step, v), price = price, qty = qty > 0 and qty - 1 or nil,
    age = age, close1 = close1, close7 = close7, low7 = low7, high7 = high7, points = points,
  }, pos
end

--- The rows of a page whose first key must be `firstKey`; nil when any of it is malformed.
function Prices.decodePage(s, firstKey)
  local rows, pos = {}, 1
  while pos <= #s do
    local previous, row = rows[#rows]
    row, pos = readRow(s, pos, previous and Prices.split(previous.key) or 0)
    if not row then return nil end
    if previous and not before(previous.key, row.key) then return nil end
    if not previous and row.key ~= firstKey then return nil end
    rows[#rows + 1] = row
  end
  return rows
end

----------------------------------------------------------------------------------------------------
-- The market being shown

local Book = {}
Book.__index = Book

--- A book over a validated market table (or none), which came from `source`.
function Prices.new(entry, source)
  entry = entry or NO_MARKET
  return setmetatable({
    entry = entry, id = entry.id, at = entry.at, day = entry.day, n = entry.n, source = source,
    cache = {}, -- page index to its rows
    order = {}, -- the cached page indexes, oldest first
    bad = 0, -- pages that did not decode
    badPages = {},
    own = {}, -- key to this session's reading { price, qty, at }
    ownItems = {}, -- item id to the set of its keys in `own`
    ownCount = 0,
    ownAt = 0,
    ownComplete = 0, -- the time of the newest complete own scan
  }, Book)
end

--- The last index of `list` whose key is not after `key`; nil when every key is.
local function lastNotAfter(list, key, keyOf)
  local lo, hi = 1, #list
  while lo <= hi do
    local middle = floor((lo + hi) / 2)
    if before(key, keyOf(list[middle])) then hi = middle - 1 else lo = middle + 1 end
  end
  return hi > 0 and hi or nil
end

local function itself(key) return key end
local function keyOfRow(row) return row.key end

--- The index of the only page that can hold `key`; nil when it comes before them all.
function Book:pageFor(key)
  return lastNotAfter(self.entry.keys, key, itself)
end

--- The rows of page `i`. A page that does not decode has none, and counts once in `bad`.
function Book:page(i)
  if self.cache[i] then return self.cache[i] end
  local rows = Prices.decodePage(self.entry.pages[i], self.entry.keys[i])
  if not rows and not self.badPages[i] then self.badPages[i], self.bad = true, self.bad + 1 end
  if #self.order == Prices.CACHE then self.cache[table.remove(self.order, 1)] = nil end
  self.cache[i], self.order[#self.order + 1] = rows or {}, i
  return self.cache[i]
end

function Book:row(key)
  local page = self:pageFor(key)
  if not page then return nil end
  local rows = self:page(page)
  local row = rows[lastNotAfter(rows, key, keyOfRow)]
  return row and row.key == key and row or nil
end

--- The rows of every variant of an item, in order.
function Book:rowsOf(id)
  local found, keys = {}, self.entry.keys
  for page = self:pageFor(id) or 1, #keys do
    if Prices.split(keys[page]) > id then break end
    for _, row in ipairs(self:page(page)) do
      if Prices.split(row.key) == id then found[#found + 1] = row end
    end
  end
  return found
end

local function known(value)
  return value ~= 0 and value or nil
end

--- What is known of a key from its row (may be nil) and from this session's scans; nil for nothing.
function Book:entryOf(key, row)
  local own = self.own[key]
  if not row and not own then return nil end
  local e = { key = key, own = false }
  if row then
    e.price, e.qty, e.at = known(row.price), row.qty, self.at - 60 * row.age
    e.close1, e.close7 = known(row.close1), known(row.close7)
    e.low7, e.high7, e.points = known(row.low7), known(row.high7), row.points
  end
  if own and (not row or own.at >= e.at) then
    e.price, e.qty, e.at, e.own = known(own.price), own.qty, own.at, true
  elseif not own and self.ownComplete > 0 and e.at < self.ownComplete then
    -- A later scan of the whole house did not list it.
    e.price, e.qty, e.at, e.own = nil, 0, self.ownComplete, true
  end
  e.noneListed = e.price == nil
  return e
end

local function aggregate(variants)
  local all = { variants = #variants, at = 0, own = false }
  for _, e in ipairs(variants) do
    if e.price then all.price = min(all.price or e.price, e.price) end
    if e.qty then all.qty = (all.qty or 0) + e.qty end
    all.at, all.own = max(all.at, e.at), all.own or e.own
  end
  all.noneListed = all.price == nil
  return all
end

--- The entries of all of an item's keys, by key.
local function entriesOfItem(book, id)
  local entries = {}
  for _, row in ipairs(book:rowsOf(id)) do entries[row.key] = book:entryOf(row.key, row) end
  for key in pairs(book.ownItems[id] or {}) do entries[key] = entries[key] or book:entryOf(key) end
  return entries
end

--- The entry of an item with the suffix from its link (0 for none), or nil. Without a link the
--- suffix is nil, and an item that has variants gives a summary of them.
function Book:get(id, suffix)
  if suffix then
    local key = Strip.keyOf(id, Strip.zigzag(suffix))
    return self:entryOf(key, self:row(key))
  end
  local entries, variants = entriesOfItem(self, id), {}
  for key, e in pairs(entries) do
    if key >= Prices.KEY_BASE then variants[#variants + 1] = e end
  end
  return #variants > 0 and aggregate(variants) or entries[id]
end

local function keepReading(book, key, reading)
  local held = book.own[key]
  if held and held.at > reading.at then return end
  book.own[key] = reading
  if held then return end
  local id = Prices.split(key)
  book.ownItems[id] = book.ownItems[id] or {}
  book.ownItems[id][key] = true
  book.ownCount = book.ownCount + 1
end

local function dropReadingsBefore(book, at)
  for key, reading in pairs(book.own) do
    if reading.at < at then
      local id = Prices.split(key)
      book.own[key], book.ownItems[id][key] = nil, nil
      if not next(book.ownItems[id]) then book.ownItems[id] = nil end
      book.ownCount = book.ownCount - 1
    end
  end
end

--- Lays a scan of this session, a list of { key or id, price, qty }, over the table. A complete one
--- also says that whatever it lacks is no longer listed.
function Book:applyScan(items, at, complete)
  for _, item in ipairs(items) do
    keepReading(self, item.key or item.id, { price = item.price, qty = item.qty, at = at })
  end
  if complete and at > self.ownComplete then
    self.ownComplete = at
    dropReadingsBefore(self, at)
  end
  self.ownAt = max(self.ownAt, at)
end

----------------------------------------------------------------------------------------------------
-- Words

--- How long ago something was, in its largest whole unit.
function Prices.ago(seconds)
  if seconds < 60 then return "just now" end
  if seconds < 3600 then return floor(seconds / 60) .. " min ago" end
  if seconds < 86400 then return floor(seconds / 3600) .. " h ago" end
  return floor(seconds / 86400) .. " d ago"
end

function Prices.age(at, now)
  return Prices.ago(now - at)
end

--- Where a file's data came from, or nil. The names are filtered because the chat frame would act
--- on escape sequences in them.
function Prices.sourceLine(t)
  if not t or type(t.server) ~= "string" or t.server == "" then return nil end
  local line = "data: " .. t.server:gsub("[^%w.:-]", "")
  local env = type(t.env) == "string" and t.env:gsub("%W", "") or ""
  if env == "" or env == "production" then return line end
  return line .. " (" .. env .. ")"
end
