-- The prices that the addon shows: takes the two prices files at login, picks the player's market,
-- and answers the tooltips, the scanner, the strip and /qvn status.

local _, ns = ...

local Prices, Strip = ns.Prices, ns.Strip
local format = string.format

local APP_ADDON = "Quillvane_App"
local SCANS_KEPT = 4 -- for each market
local RULESET_LABELS = { normal = "Normal", pvp = "PvP", rp = "RP" }
local RULESET_ORIGINS = {
  yours = "your choice", app = "the desktop app's setting", default = "the default",
}

-- A file's `content` is its validated table; without one, `why` tells what was wrong.
local files = {
  main = { name = "the addon's own table", why = "none" },
  app = { name = "the desktop app's table", why = "none" },
}

local shown -- { faction, ruleset, origin, id, market, book }; nil until the login
local ownScans = {} -- market id to this session's latest scans of it

ns.appLoaded, ns.appSettings, ns.appStreamSupported = false, {}, false

----------------------------------------------------------------------------------------------------
-- Loading and choosing

local function describeMarket(id, ruleset, faction)
  local scanAt, bookAt = Prices.newest(files.main.content, files.app.content, id)
  local label = format("%s %s", RULESET_LABELS[ruleset], faction)
  return { id = id, label = label, scanAt = scanAt, bookAt = bookAt, faction = faction }
end

local function chooseMarket()
  local faction = ns.Faction()
  local ruleset, origin = Prices.ruleset(ns.db.ruleset, files.app.content)
  local id = Prices.marketId(ruleset, faction)
  local book = Prices.new(Prices.choose(files.main.content, files.app.content, id))
  for _, scan in ipairs(ownScans[id] or {}) do
    book:applyScan(scan.items, scan.at, scan.complete)
  end
  shown = {
    faction = faction, ruleset = ruleset, origin = origin, id = id, book = book,
    market = id and describeMarket(id, ruleset, faction),
  }
end

--- Takes a file's table out of the globals, so that an invalid one can be collected.
local function takeFile(file, global)
  local content = _G[global]
  _G[global] = nil
  file.content, file.why = Prices.validate(content)
end

function ns.PricesLoad()
  ns.appLoaded = ns.AddOnLoaded(APP_ADDON)
  takeFile(files.main, Prices.MAIN_GLOBAL)
  takeFile(files.app, Prices.APP_GLOBAL)
  local fromApp = ns.appLoaded and files.app.content
  ns.appSettings, ns.appStreamSupported = Prices.settings(fromApp), Prices.streamSupported(fromApp)
  chooseMarket()
end

-- The game may not know the player's faction yet at login.
ns.Listen("PLAYER_ENTERING_WORLD", function()
  if shown and not shown.faction then chooseMarket() end
end)

----------------------------------------------------------------------------------------------------
-- For the tooltips, the scanner and the strip

--- What is known of an item's price (see `Book:get`), or nil.
function ns.PriceOf(itemId, suffix)
  return shown and shown.book:get(itemId, suffix)
end

--- The shown market as { id, label, scanAt, bookAt, faction }, or nil.
function ns.PriceMarket()
  return shown and shown.market
end

--- Shows a scan of this session at once, and keeps it in case the market is chosen again.
function ns.PriceApplyScan(items, at, complete, scanFaction)
  local id = shown and Prices.marketId(shown.ruleset, scanFaction)
  if not id then return end
  ownScans[id] = ownScans[id] or {}
  table.insert(ownScans[id], { items = items, at = at, complete = complete })
  if #ownScans[id] > SCANS_KEPT then table.remove(ownScans[id], 1) end
  if id == shown.id then shown.book:applyScan(items, at, complete) end
end

local function isInvalid(file)
  return not file.content and file.why ~= "none"
end

--- Writes the price fields of the strip's payload.
function ns.FillPriceState(w)
  if not shown then return end
  local TABLES = Strip.TABLES
  local main = Prices.find(files.main.content, shown.id)
  local app = Prices.find(files.app.content, shown.id)
  w.faction, w.ruleset = Strip.FACTIONS[shown.faction] or 0, Strip.RULESETS[shown.ruleset]
  w.mainAt, w.appAt = main and main.at or 0, app and app.at or 0
  w.tables = (main and TABLES.main or 0)
    + (app and TABLES.app or 0)
    + (shown.book.source == "app" and TABLES.appInUse or 0)
    + (isInvalid(files.app) and TABLES.appInvalid or 0)
    + (isInvalid(files.main) and TABLES.mainInvalid or 0)
end

----------------------------------------------------------------------------------------------------
-- For the slash command

--- /qvn ruleset: shows another ruleset's prices, or tells which are shown.
function ns.PricesRuleset(choice)
  if Prices.RULESETS[choice] then
    ns.db.ruleset = choice
    chooseMarket()
    ns.Print(format("showing %s prices", RULESET_LABELS[choice]))
  elseif choice == "" then
    ns.Print(format("ruleset: %s (%s); /qvn ruleset normal, pvp or rp to change it",
      Prices.ruleset(ns.db.ruleset, files.app.content)))
  else
    ns.Print("/qvn ruleset normal, pvp or rp")
  end
end

local function headLine()
  local source = files[shown.book.source]
  return format("prices: %s (ruleset %s, %s)", shown.market and shown.market.label
    or "unknown market", shown.ruleset, RULESET_ORIGINS[shown.origin])
    .. (source and ", from " .. source.name or ", no table has this market")
end

local function fileLine(file, now)
  if isInvalid(file) then return format("%s: unreadable (%s)", file.name, file.why) end
  if not file.content then return nil end
  local market = Prices.find(file.content, shown.id)
  if not market then return file.name .. ": no prices for this market" end
  if market.at == 0 then return file.name .. ": empty" end
  local source = Prices.sourceLine(file.content)
  return format("%s: %.0f items, %s", file.name, market.n, Prices.age(market.at, now))
    .. (source and " · " .. source or "")
end

--- The price lines of /qvn status.
function ns.PricesLines()
  if not shown then return { "prices: not loaded yet" } end
  local lines, book, now = { headLine() }, shown.book, ns.ServerTime() or 0
  local function add(line) lines[#lines + 1] = line end

  add(fileLine(files.main, now))
  add(fileLine(files.app, now))
  if book.bad > 0 then
    add(format("%d pages of the table couldn't be read (left out)", book.bad))
  end
  if book.ownCount > 0 then
    add(format("your scans this session: %d items, %s", book.ownCount, Prices.age(book.ownAt, now)))
  end
  if not ns.appLoaded then add(format("the desktop app's addon (%s) isn't loaded", APP_ADDON)) end
  return lines
end
