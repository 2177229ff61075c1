-- The addon's frame: guarded access to the game, the strip and its update loop, the scan panel,
-- the life cycle and the slash command.

local addonName, ns = ...

local Strip, Auction = ns.Strip, ns.Auction
local format, concat = string.format, table.concat

ns.build = 2 -- raised with every release; the strip reports it
ns.errors = {} -- a call's name to its first error message
ns.missing = {} -- the set of game functions that this client lacks
ns.failedEvents = {} -- the events that it refused to register
ns.standingDown = false
ns.exportEnabled = false
ns.bulk = Strip.newBulkSender()
ns.db = {} -- stands in for the saved variables until the game has loaded them

----------------------------------------------------------------------------------------------------
-- Guarded access to the game. Any of its functions may be missing, may throw, or may answer with a
-- secret value, which raises an error as soon as it is compared. None of that may reach the player.

--- Prints its arguments to the chat after the addon's name, as they are: the chat would read a bar
--- as the start of an escape, such as a colour, so each is doubled.
function ns.Print(...)
  local count, words = select("#", ...), { ... }
  for i = 1, count do words[i] = (tostring(words[i]):gsub("|", "||")) end
  print("|cffe8b64cQuillvane|r:", unpack(words, 1, count))
end

function ns.recordError(name, message)
  ns.errors[name] = ns.errors[name] or tostring(message)
end

local function settle(name, succeeded, ...)
  if succeeded then return ... end
  ns.recordError(name, (...))
  return nil
end

--- Calls `fn` and returns all its results, or nil when it is missing or throws; either is noted
--- under `name`.
function ns.try(name, fn, ...)
  if type(fn) == "function" then return settle(name, pcall(fn, ...)) end
  ns.missing[name] = true
  return nil
end

if type(issecretvalue) ~= "function" then ns.missing.issecretvalue = true end

--- Whether the game vouches that a value is not secret.
function ns.isPlain(value)
  local answered, secret = pcall(issecretvalue, value)
  if not answered and issecretvalue then ns.recordError("issecretvalue", secret) end
  return answered and not secret
end

--- The value when it is safe to compare and store, else nil.
function ns.plain(value)
  if ns.isPlain(value) then return value end
  return nil
end

--- The value when it is plain and of the given type, else nil.
function ns.typed(kind, value)
  if ns.isPlain(value) and type(value) == kind then return value end
  return nil
end

local paths = {} -- names are split once, so that a strip update makes no strings

--- The game function with a name such as "GetTime" or "C_Timer.After"; nil when there is none.
function ns.api(name)
  paths[name] = paths[name] or { name:match("^(.-)%.?([^.]+)$") }
  local namespace, key = paths[name][1], paths[name][2]
  local owner = namespace == "" and _G or _G[namespace]
  return type(owner) == "table" and type(owner[key]) == "function" and owner[key] or nil
end

--- `ns.try` of a function that the addon does as well without: its absence is not noted.
function ns.tryIfPresent(name, fn, ...)
  if type(fn) ~= "function" then return nil end
  return ns.try(name, fn, ...)
end

--- `ns.try` of the game function of that name.
function ns.call(name, ...)
  return ns.try(name, ns.api(name), ...)
end

--- The first result of a game function when it is plain and of the given type, else nil.
function ns.ask(kind, name, ...)
  return ns.typed(kind, (ns.call(name, ...)))
end

--- The session clock, in seconds.
function ns.Clock()
  return ns.ask("number", "GetTime") or 0
end

--- The server's Unix time, or nil.
function ns.ServerTime()
  local now = ns.ask("number", "GetServerTime")
  return now and now > 0 and now or nil
end

--- "Alliance", "Horde" or nil.
function ns.Faction()
  local faction = ns.ask("string", "UnitFactionGroup", "player")
  return Strip.FACTIONS[faction] and faction or nil
end

function ns.InCombat()
  return ns.ask("boolean", "InCombatLockdown") == true
end

function ns.AddOnLoaded(name)
  return ns.ask("boolean", "C_AddOns.IsAddOnLoaded", name) == true
end

function ns.BrindleLoaded()
  return ns.AddOnLoaded("Brindle")
end

--- The client's version, build number and interface number; each nil when it cannot be read.
function ns.ClientBuild()
  local version, build, _, interface = ns.call("GetBuildInfo")
  return ns.plain(version), ns.plain(build), ns.typed("number", interface)
end

function ns.NewTransferId()
  return math.random(1, Strip.MAX_TRANSFER_ID)
end

--- Runs `callback` after `seconds` (0 for the next frame). False when the client has no timers.
function ns.After(seconds, callback)
  local after = ns.api("C_Timer.After")
  if not after then
    ns.missing["C_Timer.After"] = true
    return false
  end
  local scheduled, why = pcall(after, seconds, function() ns.try("timer", callback) end)
  if not scheduled then ns.recordError("C_Timer.After", why) end
  return scheduled
end

function ns.NextFrame(callback)
  if not ns.After(0, callback) then callback() end
end

--- Runs `slice` now and then once a frame for as long as it returns true. Without timers, all the
--- slices run at once.
function ns.Spread(slice)
  local function resume()
    while slice() do
      if ns.After(0, resume) then return end
    end
  end
  resume()
end

local eventFrame = ns.call("CreateFrame", "Frame")
local handlers = {} -- event to its list of handlers, or to false when the client refused it

local function register(event)
  local called, accepted = pcall(function() return eventFrame:RegisterEvent(event) end)
  if called and accepted ~= false then return {} end
  table.insert(ns.failedEvents, event)
  return false
end

--- Has `handler` called with the arguments of every such event. False when the client refuses.
function ns.Listen(event, handler)
  if handlers[event] == nil then handlers[event] = register(event) end
  if not handlers[event] then return false end
  table.insert(handlers[event], handler)
  return true
end

if eventFrame then
  eventFrame:SetScript("OnEvent", function(_, event, ...)
    for _, handler in ipairs(handlers[event]) do ns.try(event, handler, ...) end
  end)
end

----------------------------------------------------------------------------------------------------
-- Painting the strip

local CELL_PX = 4
local UI_HEIGHT = 768 -- the screen's height in interface units at scale 1
local STAND_DOWN_CELLS = 6 -- clears Brindle's strip with its bulk rows

local strip, bulkStrip -- grids: { frame, textures, the bytes that they show }
local stripStarted = false

local function newGrid(parent, columns, rows)
  local grid = { frame = CreateFrame("Frame", nil, parent), textures = {}, shown = {} }
  grid.frame:SetSize(columns * CELL_PX, rows * CELL_PX)
  for i = 0, columns * rows - 1 do
    local cell = grid.frame:CreateTexture(nil, "OVERLAY")
    cell:SetSize(CELL_PX, CELL_PX)
    cell:SetPoint("TOPLEFT", grid.frame, "TOPLEFT",
      i % columns * CELL_PX, -math.floor(i / columns) * CELL_PX)
    -- The cells lie on whole pixels already; the game's own rounding could only move them.
    if cell.SetSnapToPixelGrid then cell:SetSnapToPixelGrid(false) end
    if cell.SetTexelSnappingBias then cell:SetTexelSnappingBias(0) end
    grid.textures[i + 1] = cell
  end
  return grid
end

--- Shows `bytes`, three to a cell, behind the grid's first `skipped` cells. Only cells whose colour
--- changes are touched.
local function Paint(grid, skipped, bytes)
  local shown = grid.shown
  for cell = skipped + 1, skipped + #bytes / 3 do
    local from, to = 3 * (cell - skipped), 3 * cell
    local r, g, b = bytes[from - 2], bytes[from - 1], bytes[from]
    if r ~= shown[to - 2] or g ~= shown[to - 1] or b ~= shown[to] then
      grid.textures[cell]:SetColorTexture(r / 255, g / 255, b / 255, 1)
      shown[to - 2], shown[to - 1], shown[to] = r, g, b
    end
  end
end

local function physicalHeight()
  local _, height = ns.call("GetPhysicalScreenSize")
  height = ns.typed("number", height)
  return height and height > 0 and height or nil
end

local function offsetFromTop()
  return ns.standingDown and STAND_DOWN_CELLS * CELL_PX or 0
end

--- Puts the strip into the screen's corner, scaled so that one unit is one physical pixel.
local function Relayout()
  if not strip then return end
  strip.frame:SetScale(UI_HEIGHT / (physicalHeight() or UI_HEIGHT))
  strip.frame:ClearAllPoints()
  strip.frame:SetPoint("TOPLEFT", WorldFrame, "TOPLEFT", 0, -offsetFromTop())
end

local function BuildCells()
  -- As a child of the world frame, the strip stays up when the player hides the interface.
  strip = newGrid(WorldFrame, Strip.TOTAL_CELLS, 1)
  local frame = strip.frame
  frame:SetFrameStrata("TOOLTIP")
  -- The world frame is neither scaled nor faded, but another addon might change that.
  ns.tryIfPresent("SetIgnoreParentScale", frame.SetIgnoreParentScale, frame, true)
  ns.tryIfPresent("SetIgnoreParentAlpha", frame.SetIgnoreParentAlpha, frame, true)
  for i, color in ipairs(Strip.FIXED) do Paint(strip, i - 1, color) end
end

local function PaintBulk(bytes)
  if not bulkStrip then
    bulkStrip = newGrid(strip.frame, Strip.BULK_COLS, Strip.BULK_ROWS)
    bulkStrip.frame:SetPoint("TOPLEFT", strip.frame, "BOTTOMLEFT", 0, 0)
  end
  Paint(bulkStrip, 0, bytes)
  bulkStrip.frame:Show()
end

local function HideBulk()
  if bulkStrip then bulkStrip.frame:Hide() end
end

----------------------------------------------------------------------------------------------------
-- The scan panel

local PANEL_W, PANEL_H = 360, 60
local MARGIN, TRACK_BOTTOM = 12, 10
local TRACK_W, TRACK_H, SLIDER_W, SLIDE_SECONDS = PANEL_W - 2 * MARGIN, 4, 56, 2
local DEFAULT_PLACE = { point = "TOP", relativePoint = "TOP", x = 0, y = -96 }
local ANCHOR_POINTS = {
  TOPLEFT = true, TOP = true, TOPRIGHT = true, LEFT = true, CENTER = true, RIGHT = true,
  BOTTOMLEFT = true, BOTTOM = true, BOTTOMRIGHT = true,
}
local COLORS = {
  background = { 0.08, 0.07, 0.055, 0.96 },
  accent = { 0.91, 0.71, 0.30 },
  estimate = { 0.78, 0.76, 0.71 },
  caption = { 0.95, 0.93, 0.87 },
  track = { 0.26, 0.23, 0.17 },
}

local panel -- { frame, caption, estimate, fill, texts, dragging }, once it was needed
local panelState, panelView = {}, {}

local function isPlace(place)
  return type(place) == "table" and type(place.x) == "number" and type(place.y) == "number"
    and ANCHOR_POINTS[place.point] and ANCHOR_POINTS[place.relativePoint]
end

local function placePanel()
  local place = isPlace(ns.db.scanPanel) and ns.db.scanPanel or DEFAULT_PLACE
  panel.frame:ClearAllPoints()
  panel.frame:SetPoint(place.point, UIParent, place.relativePoint, place.x, place.y)
end

local function startDrag()
  panel.dragging = true
  panel.frame:StartMoving()
end

local function endDrag()
  if not panel.dragging then return end
  panel.dragging = false
  panel.frame:StopMovingOrSizing()
  local point, _, relativePoint, x, y = panel.frame:GetPoint(1)
  local place = {
    point = ns.plain(point), relativePoint = ns.plain(relativePoint),
    x = ns.plain(x), y = ns.plain(y),
  }
  if isPlace(place) then ns.db.scanPanel = place end
  placePanel()
end

local function newLabel(frame, point, x, y, color)
  local label = frame:CreateFontString(nil, "OVERLAY", "GameFontHighlightSmall")
  label:SetPoint(point, frame, point, x, y)
  label:SetTextColor(unpack(color))
  return label
end

local function newBlock(frame, layer, color)
  local block = frame:CreateTexture(nil, layer)
  block:SetColorTexture(unpack(color))
  return block
end

local function makeDraggable(frame)
  frame:SetMovable(true)
  frame:SetClampedToScreen(true)
  frame:EnableMouse(true)
  frame:RegisterForDrag("LeftButton")
  local scripts = { OnDragStart = startDrag, OnDragStop = endDrag, OnHide = endDrag }
  for script, handler in pairs(scripts) do
    frame:SetScript(script, function() ns.try("scanProgress", handler) end)
  end
end

local function buildPanel()
  local frame = CreateFrame("Frame", nil, UIParent)
  frame:SetFrameStrata("HIGH")
  frame:SetSize(PANEL_W, PANEL_H)
  newBlock(frame, "BACKGROUND", COLORS.background):SetAllPoints(frame)
  newLabel(frame, "TOPLEFT", MARGIN, -10, COLORS.accent):SetText("Quillvane")
  local track = newBlock(frame, "BORDER", COLORS.track)
  track:SetSize(TRACK_W, TRACK_H)
  track:SetPoint("BOTTOMLEFT", frame, "BOTTOMLEFT", MARGIN, TRACK_BOTTOM)
  panel = {
    frame = frame,
    estimate = newLabel(frame, "TOPRIGHT", -MARGIN, -10, COLORS.estimate),
    caption = newLabel(frame, "TOPLEFT", MARGIN, -28, COLORS.caption),
    fill = newBlock(frame, "ARTWORK", COLORS.accent),
    texts = {},
  }
  makeDraggable(frame)
  placePanel()
end

local function showText(name, text)
  if panel.texts[name] == text then return end
  panel.texts[name] = text
  panel[name]:SetText(text)
end

local function showBar(view)
  local offset, width = 0, TRACK_W * (view.ratio or 0)
  if view.indeterminate then
    offset, width = ns.Clock() % SLIDE_SECONDS / SLIDE_SECONDS * (TRACK_W - SLIDER_W), SLIDER_W
  end
  if width <= 0 then return panel.fill:Hide() end
  panel.fill:SetSize(width, TRACK_H)
  panel.fill:SetPoint("BOTTOMLEFT", panel.frame, "BOTTOMLEFT", MARGIN + offset, TRACK_BOTTOM)
  panel.fill:Show()
end

--- Shows the panel as the scanner's state asks; returns false when there is nothing to show.
local function drawPanel()
  ns.FillAuctionProgress(panelState)
  local view = Auction.progressView(panelState, panelView)
  if not view.visible then return false end
  if not panel then buildPanel() end
  showText("caption", view.caption)
  showText("estimate", view.estimate)
  showBar(view)
  panel.frame:Show()
  return true
end

local function updatePanel()
  if not ns.try("scanProgress", drawPanel) and panel then panel.frame:Hide() end
end

----------------------------------------------------------------------------------------------------
-- The update loop. It runs ten times a second at any steady frame rate of ten or more, for as
-- long as the game does, so it reuses its tables and leaves the garbage collector nothing.

local TOLERANCE_SECONDS = 1e-9 -- six frames of 1/60 s add up to a little under 0.1 s
-- The desktop looks at the screen every 40 ms, so an update must stay there longer than that.
local SHOWN_SECONDS = 0.05
-- The frame in progress is taken to be as short as the shortest of these last few, so that one
-- slow frame, such as the one that painted the last update, does not stand for those after it.
local RECENT_FRAMES = 4

local encoder = Strip.newEncoder()
local payload = { addonBuild = ns.build, tick = 0 }
local sinceUpdate = 0
-- How long the last update has been on screen; nil while the frame that painted it lasts.
local shownFor = SHOWN_SECONDS
local recentFrames, recentAt = {}, 0
for i = 1, RECENT_FRAMES do recentFrames[i] = 0 end

--- Notes the length of the frame before this one, and gives the shortest of the last few.
local function shortestRecentFrame(elapsed)
  recentAt = recentAt % RECENT_FRAMES + 1
  recentFrames[recentAt] = elapsed
  local shortest = elapsed
  for i = 1, RECENT_FRAMES do shortest = math.min(shortest, recentFrames[i]) end
  return shortest
end

local function fillTransfer(w)
  local p = ns.bulk:progress()
  if p and not p.done then
    w.transfer, w.sent, w.chunks, w.passes = p.transfer, p.sent, p.chunks, p.passes * 16 + p.pass
  else
    w.transfer, w.sent, w.chunks, w.passes = 0, 0, 0, 0
  end
end

-- Each share of the payload is protected by itself, so a failing one still gets its flag out.
local function fillPayload(w)
  local FLAGS = Strip.FLAGS
  w.tick, w.serverTime = (w.tick + 1) % 256, ns.ServerTime() or 0
  ns.try("strip", ns.FillPriceState, w)
  w.flags = (ns.try("strip", ns.FillAuctionState, w) or 0)
    + (ns.standingDown and FLAGS.standingDown or 0)
    + (ns.InCombat() and FLAGS.inCombat or 0)
    + (next(ns.errors) and FLAGS.errors or 0)
  fillTransfer(w)
end

local function updateStrip()
  fillPayload(payload)
  local changed, bytes = encoder:update(payload)
  if changed then Paint(strip, Strip.FIXED_CELLS, bytes) end
  local bulkBytes = ns.bulk:next()
  if bulkBytes then PaintBulk(bulkBytes) else HideBulk() end
end

-- `elapsed` is the length of the frame before this one. The game shows what a frame painted only
-- when that frame ends, so the first call after an update is the moment it appears, and the update
-- stays on screen until the frame that paints the next one ends. After a slow painting frame the
-- interval is long over, and painting again at once would leave the update on screen for a single
-- frame: the next waits until the frames since, this one counted as the shortest of the last few,
-- make up SHOWN_SECONDS.
local function onUpdate(_, elapsed)
  sinceUpdate = sinceUpdate + elapsed
  shownFor = shownFor and shownFor + elapsed or 0
  local frame = shortestRecentFrame(elapsed)
  if sinceUpdate < Auction.SEND_INTERVAL - TOLERANCE_SECONDS then return end
  if shownFor + frame < SHOWN_SECONDS - TOLERANCE_SECONDS then return end
  sinceUpdate = math.max(0, sinceUpdate - Auction.SEND_INTERVAL)
  -- Catching up after a hitch would flash frames past faster than the desktop reads them.
  if sinceUpdate > Auction.SEND_INTERVAL then sinceUpdate = 0 end
  shownFor = nil
  ns.try("strip", updateStrip)
  updatePanel()
end

local function startStrip()
  BuildCells()
  Relayout()
  strip.frame:SetScript("OnUpdate", onUpdate)
  strip.frame:Show()
  stripStarted = true
end

----------------------------------------------------------------------------------------------------
-- The life cycle

local FIRST_INTERFACE, LAST_INTERFACE = 16000, 16999

ns.Listen("ADDON_LOADED", function(name)
  if ns.plain(name) ~= addonName then return end
  eventFrame:UnregisterEvent("ADDON_LOADED")
  if type(QuillvaneDB) ~= "table" then QuillvaneDB = {} end
  ns.db = QuillvaneDB
end)

-- Only now has every other addon been loaded, the desktop app's data addon among them.
ns.Listen("PLAYER_LOGIN", function()
  ns.standingDown = ns.BrindleLoaded()
  ns.try("prices", ns.PricesLoad)
  ns.exportEnabled = ns.appLoaded == true
  if ns.exportEnabled then ns.try("strip", startStrip) end
end)

ns.Listen("PLAYER_ENTERING_WORLD", function(isLogin, isReload)
  Relayout()
  if not (ns.plain(isLogin) or ns.plain(isReload)) then return end
  local _, _, interface = ns.ClientBuild()
  if interface and (interface < FIRST_INTERFACE or interface > LAST_INTERFACE) then
    ns.Print(format("built for WoW: Forever (16xxx); this client reports %s.", interface))
  end
end)

ns.Listen("UI_SCALE_CHANGED", Relayout)
ns.Listen("DISPLAY_SIZE_CHANGED", Relayout)

----------------------------------------------------------------------------------------------------
-- The slash command

local USAGE = "/qvn status | scan | ruleset [normal|pvp|rp] | pixel | panel reset | help"
local EXPORT_OFF = "pixel export: off (standalone addon)"
local NOT_BUILT = "pixel export: on, but the strip could not be built (/qvn status names the error)"

local function sortedKeys(map)
  local keys = {}
  for key in pairs(map) do keys[#keys + 1] = key end
  table.sort(keys)
  return keys
end

local function printLinesOf(gather)
  for _, line in ipairs(ns.try("status", gather) or {}) do ns.Print(line) end
end

-- What the player goes without when the client lacks a function that the addon looks for.
local LOSSES = {
  issecretvalue = "every value of the game counts as secret",
  CreateFrame = "no events and no strip",
  GetTime = "pauses and back-offs never end",
  GetServerTime = "no scans and no ages of prices",
  GetBuildInfo = "no catalogue",
  UnitFactionGroup = "no market and so no prices or scans",
  InCombatLockdown = "scans do not pause in combat",
  GetPhysicalScreenSize = "the strip assumes a screen 768 pixels high",
  debugprofilestop = "scans work in fixed batches and not to a time budget",
  hooksecurefunc = "scans do not wait for the player's searches",
  IsShiftKeyDown = "no closes in tooltips with Shift",
  GetName = "no graphs in tooltips",
  NumLines = "no graphs in tooltips",
  TooltipDataProcessor = "no prices in tooltips",
  ["C_AddOns.IsAddOnLoaded"] = "the desktop app's addon goes unseen: no strip",
  ["C_Timer.After"] = "no scans",
  ["C_Item.GetItemInfo"] = "no check of item levels",
  ["C_Item.GetItemLinkByGUID"] = "tooltips may miss an item's suffix",
  ["C_Container.GetContainerItemInfo"] = "no value of a bag's stack in tooltips",
  C_AuctionHouse = "no scans and no catalogue",
  ["C_AuctionHouse.ReplicateItems"] = "no scans",
  ["C_AuctionHouse.GetNumReplicateItems"] = "no scans",
  ["C_AuctionHouse.GetReplicateItemInfo"] = "no scans",
  ["C_AuctionHouse.GetReplicateItemBattlePetInfo"] = "no scans",
  ["C_AuctionHouse.GetReplicateItemLink"] = "no scans",
  ["C_AuctionHouse.GetReplicateItemTimeLeft"] = "books lack the auctions' time left",
  REPLICATE_ITEM_LIST_UPDATE = "no scans",
  ["C_AuctionHouse.GetBrowseResults"] = "no catalogue",
  ["C_AuctionHouse.GetItemKeyInfo"] = "no catalogue",
}

local function missingText()
  local names = sortedKeys(ns.missing)
  for i, name in ipairs(names) do
    if LOSSES[name] then names[i] = name .. " (" .. LOSSES[name] .. ")" end
  end
  return concat(names, ", ")
end

local function printTroubles()
  if #ns.failedEvents > 0 then
    ns.Print("events this client refused:", concat(ns.failedEvents, ", "))
  end
  if next(ns.missing) then ns.Print("missing APIs:", missingText()) end
  for _, name in ipairs(sortedKeys(ns.errors)) do
    ns.Print("error in " .. name .. ":", ns.errors[name])
  end
end

local function printStatus()
  local _, build, interface = ns.ClientBuild()
  ns.Print(format("addon build %d, client %s, interface %s",
    ns.build, tostring(build), tostring(interface)))
  ns.Print(ns.exportEnabled and "pixel export: on (desktop helper loaded)" or EXPORT_OFF)
  printLinesOf(ns.PricesLines)
  printLinesOf(ns.AuctionLines)
  printLinesOf(ns.CatalogueLines)
  if ns.standingDown then
    ns.Print("the Brindle addon is loaded: its strip keeps the top-left corner, ours sits below it")
  end
  printTroubles()
end

local function printPixels()
  if not ns.exportEnabled then return ns.Print(EXPORT_OFF) end
  if not stripStarted then return ns.Print(NOT_BUILT) end
  local height, scale = physicalHeight(), strip.frame:GetEffectiveScale()
  local pixelsPerUnit = scale * (height or UI_HEIGHT) / UI_HEIGHT
  ns.Print(format("physical height %s, strip effective scale %.4f, scale*physH/768 = %.4f (want 1)",
    tostring(height), scale, pixelsPerUnit))

  local left, top = ns.plain(strip.frame:GetLeft()), ns.plain(strip.frame:GetTop())
  if left and top then
    ns.Print(format("strip left %.3f px, top %.3f px (want whole numbers), %d px from the top",
      left * pixelsPerUnit, top * pixelsPerUnit, offsetFromTop()))
  end

  local p = bulkStrip and bulkStrip.frame:IsShown() and ns.bulk:progress()
  ns.Print(p and format("bulk strip: showing, frame %d of %d", p.sent, p.chunks * p.passes)
    or "bulk strip: hidden (no transfer running)")
end

local function resetPanel()
  ns.db.scanPanel = nil
  if panel then placePanel() end
  ns.Print("scan panel back at the top of the screen (drag it to move it)")
end

local function runCommand(text)
  local word, rest = (text or ""):lower():match("^%s*(%S*)%s*(.-)%s*$")
  if word == "status" or word == "" then
    printStatus()
  elseif word == "scan" then
    ns.AuctionScanNow()
  elseif word == "ruleset" then
    ns.PricesRuleset(rest)
  elseif word == "pixel" then
    printPixels()
  elseif word == "panel" and rest == "reset" then
    resetPanel()
  else
    ns.Print(USAGE)
  end
end

SLASH_QUILLVANE1 = "/qvn"
function SlashCmdList.QUILLVANE(text)
  ns.try("command", runCommand, text)
end
