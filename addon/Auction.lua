-- The scanner. It asks the game for the whole auction house (a "replicate"), reads the answer into
-- an order book, packs that and hands it to the bulk sender, a slice of the work in each frame.
-- It only reads: it never posts, bids, buys or cancels. Its rules are in Core/Auction.lua.

local _, ns = ...

local Auction, Strip, Links = ns.Auction, ns.Strip, ns.Links
local RESULT, plain = Strip.RESULT, ns.plain

local ANSWER_EVENT = "REPLICATE_ITEM_LIST_UPDATE"
local REPLICATE_APIS = {
  "C_AuctionHouse.ReplicateItems",
  "C_AuctionHouse.GetNumReplicateItems",
  "C_AuctionHouse.GetReplicateItemInfo",
  "C_AuctionHouse.GetReplicateItemBattlePetInfo",
  "C_AuctionHouse.GetReplicateItemLink",
}
local TIME_LEFT_API = "C_AuctionHouse.GetReplicateItemTimeLeft" -- a scan goes on without it
local SEARCH_APIS = { "SendBrowseQuery", "SearchForFavorites", "SearchForItemKeys" }
local ROWS_PER_CLOCK_READ = 64
local SUMMED_BYTES_PER_GROUP = 2048 -- as much work as packing an item group

-- The auction house window. Times are on the session clock.
local open, shownAt, showId = false, 0, 0
local openingWhy -- why this opening has not started a scan
local lastForeign, lastSearch -- the last browse of any origin, and the player's own last one
local backoffUntil, backoffStep = 0, 0

-- The scans. Times are the server's.
local running -- the scan in flight; its phase goes from "wait" to "read" to "pack"
local last -- the last book sent
local lastBook -- { state, at } of the last replicate, when it sent nothing
local result = RESULT.none
local linkStats
local lastAuto, lastReplicate
local answerEventRegistered

----------------------------------------------------------------------------------------------------
-- Facts. The strip asks for them ten times a second, so their tables are reused.

local currentSettings, currentFacts = {}, {}

local function settings()
  return Auction.settings(ns.appLoaded, ns.appSettings, currentSettings)
end

local function serverTime()
  return ns.ServerTime() or 0
end

local function profilerMs()
  return ns.ask("number", "debugprofilestop")
end

-- A client without the test is taken to be ready.
local function isReady()
  local api = "C_AuctionHouse.IsThrottledMessageSystemReady"
  return ns.typed("boolean", ns.tryIfPresent(api, ns.api(api))) ~= false
end

local function backoffLeft()
  return math.max(0, backoffUntil - ns.Clock())
end

local function replicateAllowedIn()
  return lastReplicate and Auction.REPLICATE_EVERY - (serverTime() - lastReplicate)
end

local function missingBasicApi()
  if type(C_AuctionHouse) ~= "table" then return "C_AuctionHouse" end
  return not ns.api("GetServerTime") and "GetServerTime" or nil
end

local function missingReplicateApi()
  for _, name in ipairs(REPLICATE_APIS) do
    if not ns.api(name) then return name end
  end
  return not answerEventRegistered and ANSWER_EVENT or nil
end

--- The name of the first thing that a scan needs and this client lacks, or nil. A missing time
--- left is noted as well, since the books lose it.
local function missingApi()
  local name = missingBasicApi() or missingReplicateApi()
  if settings().book then
    if name then
      ns.missing[name] = true
    elseif not ns.api(TIME_LEFT_API) then
      ns.missing[TIME_LEFT_API] = true
    end
  end
  return name
end

local function State()
  local o, market = currentFacts, ns.PriceMarket()
  o.settings, o.standingDown, o.faction = settings(), ns.standingDown, ns.Faction()
  o.combat, o.running, o.sending = ns.InCombat(), running ~= nil, ns.bulk:active()
  o.throttling, o.backoff = not isReady(), backoffLeft()
  o.quiet = lastSearch and ns.Clock() - lastSearch
  o.scanAt, o.bookAt = market and market.scanAt, market and market.bookAt
  o.ownAt, o.ownBookAt = last and last.at, last and last.at
  o.now, o.lastAuto, o.lastReplicate = serverTime(), lastAuto, lastReplicate
  o.canReplicate, o.forced = missingApi() == nil, false
  return o
end

--- The answer of one of the rules to the facts of this moment.
local function Decide(rule)
  if missingBasicApi() then return false, "missing" end
  return rule(State())
end

----------------------------------------------------------------------------------------------------
-- Sending

local function endWithNothing(state, code)
  running, lastBook, result = nil, { state = state, at = serverTime() }, code or result
end

--- Tells whoever owns the transfer being sent that a new one is about to replace it.
local function makeRoomOnStrip()
  if not ns.bulk:active() then return end
  if last and last.transfer and last.transfer == ns.bulk.transfer then last.cutShort = true end
  ns.CatalogueCutShort(ns.bulk.transfer)
end

local function ownsStream(scan)
  return scan.streamId ~= nil and scan.streamId == ns.bulk.transfer
end

local function dropStream(scan)
  if ownsStream(scan) then ns.bulk:stop() end
  scan.streamId = nil
end

--- Puts the packed book on the strip; returns its transfer id, or nil when it did not go out.
local function transmit(scan)
  if scan.streamId then
    return ownsStream(scan) and ns.bulk:sealStream() and scan.streamId or nil
  end
  makeRoomOnStrip()
  local id = ns.NewTransferId()
  return ns.bulk:start(id, scan.bytes, nil, scan.sum) and id or nil
end

local function recordOf(scan, transfer)
  local book, bytes, now = scan.book, scan.bytes, ns.Clock()
  return {
    auctions = book.auctions, entries = book.entries, bidRows = book.bidRows, items = scan.items,
    at = scan.at, complete = scan.complete, why = scan.why,
    format = bytes and "legacy" or "incremental", length = bytes and #bytes or scan.streamed,
    transfer = transfer, requestedAt = scan.requestedAt, sendStartedAt = now,
    timing = {
      reply = scan.readStartedAt - scan.requestedAt,
      read = scan.packStartedAt - scan.readStartedAt,
      prepare = now - scan.packStartedAt,
    },
  }
end

local function send(scan)
  if scan.book.entries == 0 then return endWithNothing("empty", RESULT.empty) end
  running, lastBook, result = nil, nil, RESULT[scan.why or "complete"]
  last = recordOf(scan, transmit(scan))
  if scan.complete then backoffUntil, backoffStep = 0, 0 end
  ns.PriceApplyScan(scan.book:prices(), scan.at, scan.complete, scan.faction)
end

--- Copies the sender's progress into `last` while that book is what it carries, and notes when the
--- sending ended. Returns whether it is still being sent.
local function followSending()
  local now = ns.bulk:progress()
  if not (last and now and now.transfer == last.transfer) then return false end
  last.progress = last.progress or {}
  for field, value in pairs(now) do last.progress[field] = value end
  if now.done and not last.finishedAt then
    last.finishedAt = ns.Clock()
    last.timing.send = last.finishedAt - last.sendStartedAt
  end
  return not now.done
end

----------------------------------------------------------------------------------------------------
-- Packing

local function startEncoder(scan, sink)
  scan.packed = 0
  scan.encode = scan.book:encoder(scan.at, Auction.FACTIONS[scan.faction], scan.complete, sink)
end

--- Opens a stream for the book, and returns the sink that feeds it.
local function openStream(scan)
  makeRoomOnStrip()
  scan.streamId, scan.streamed = ns.NewTransferId(), 0
  ns.bulk:startStream(scan.streamId, scan.at)
  return function(piece)
    if not ownsStream(scan) then error("book stream replaced during packing", 0) end
    ns.bulk:appendStream(piece)
    scan.streamed = scan.streamed + #piece
  end
end

--- Packs so many item groups, and returns whether the book is ready to send. A single transfer
--- needs its checksum for that, which for a large house is several frames' work too.
local function packStep(scan, groups)
  if not scan.bytes then
    local done, bytes = scan.encode(groups)
    scan.packed = math.min(scan.packed + groups, scan.items)
    if not bytes then return done end
    scan.bytes, scan.summed = bytes, 0
  end
  local piece = scan.bytes:sub(scan.summed + 1, scan.summed + groups * SUMMED_BYTES_PER_GROUP)
  scan.sum, scan.summed = Strip.adler32(piece, scan.sum), scan.summed + #piece
  return scan.summed == #scan.bytes
end

--- Packs as much as fits this frame; returns whether that was all.
local function packBatch(scan)
  local began = profilerMs()
  local step, packed = began and 1 or Auction.PACK_BATCH, 0
  repeat
    if packStep(scan, step) then return true end
    packed = packed + step
  until packed >= Auction.PACK_MAX
    or Auction.budgetSpent(began, profilerMs(), packed >= Auction.PACK_BATCH)
  return false
end

--- Deals with an error of packing; returns whether packing goes on.
local function recoverFrom(scan, failure)
  dropStream(scan)
  if tostring(failure):find("book stream exceeds", 1, true) then
    startEncoder(scan) -- one transfer can be sixteen times as long as a stream
    return true
  end
  ns.recordError("bookPacking", failure)
  running, result = nil, RESULT.error
  return false
end

local function packSlice(scan)
  if running ~= scan then return false end
  local succeeded, doneOrFailure = pcall(packBatch, scan)
  if not succeeded then return recoverFrom(scan, doneOrFailure) end
  if doneOrFailure then send(scan) end
  return not doneOrFailure
end

--- Goes on to pack what was read. `why` ("closed" or "error") is given when that is not everything.
local function finishReading(scan, why)
  scan.phase, scan.packStartedAt = "pack", ns.Clock()
  scan.complete, scan.why, scan.items = why == nil, why, scan.book:itemCount()
  startEncoder(scan, ns.appStreamSupported and scan.book.entries > 0 and openStream(scan) or nil)
  -- Reading has had this frame's budget.
  ns.NextFrame(function()
    ns.Spread(function() return packSlice(scan) end)
  end)
end

----------------------------------------------------------------------------------------------------
-- Reading

--- The species and the suffix of a row, which only its link tells.
local function variantOf(link, isPet)
  if isPet then return Links.petSpecies(link) or Strip.UNKNOWN_SPECIES, nil end
  local _, suffix, from, bonuses = Links.parse(link)
  Auction.countLink(linkStats, link, from, bonuses)
  return nil, suffix
end

local function readRow(house, row, book)
  local creature = house.GetReplicateItemBattlePetInfo(row)
  if not ns.isPlain(creature) then return end
  -- Without its link, an item with a suffix would count as its plain item.
  local link = house.GetReplicateItemLink(row)
  if not ns.isPlain(link) then return end
  -- The names of the owner and the bidder are among the values passed over.
  local _, _, count, _, _, _, _, minBid, minIncrement, buyout, bid, _, _, _, _, _, id =
    house.GetReplicateItemInfo(row)
  local species, suffix = variantOf(link, creature ~= nil and creature ~= 0)
  local timeLeft = house.GetReplicateItemTimeLeft and plain((house.GetReplicateItemTimeLeft(row)))
  book:add(plain(id), plain(count), plain(buyout), timeLeft, species, suffix,
    plain(minBid), plain(bid), plain(minIncrement))
end

local function readBatch(scan)
  local began, batch = profilerMs(), Auction.READ_BATCH
  for rows = 1, math.min(Auction.READ_MAX, scan.n - scan.i) do
    readRow(C_AuctionHouse, scan.i, scan.book)
    scan.i = scan.i + 1
    local checkClock = rows == batch or (rows > batch and rows % ROWS_PER_CLOCK_READ == 0)
    if checkClock and Auction.budgetSpent(began, profilerMs(), true) then break end
  end
  return true
end

local function readSlice(scan)
  if running ~= scan or scan.phase ~= "read" then return false end
  local succeeded = ns.try("C_AuctionHouse.GetReplicateItemInfo", readBatch, scan)
  if succeeded and scan.i < scan.n then return true end
  finishReading(scan, not succeeded and "error" or nil)
  return false
end

local function isWaiting()
  return running ~= nil and running.phase == "wait"
end

local function onAnswer()
  local count = isWaiting() and ns.ask("number", "C_AuctionHouse.GetNumReplicateItems")
  -- An empty list is no answer: the timer of the request ends the wait.
  if not (count and count >= 1) then return end
  local scan = running
  scan.phase, scan.readStartedAt, scan.at = "read", ns.Clock(), serverTime()
  scan.book, scan.n, scan.i = Strip.newBook(true), math.floor(count), 0
  linkStats = Auction.newLinkStats()
  ns.Spread(function() return readSlice(scan) end)
end

----------------------------------------------------------------------------------------------------
-- Asking

local function endUnanswered(scan)
  if running == scan and isWaiting() then endWithNothing("throttled", RESULT.replicateThrottled) end
end

local function askForHouse()
  C_AuctionHouse.ReplicateItems()
  return true
end

--- Starts a scan; false when the client cannot scan just now.
local function Start(auto)
  local faction = ns.Faction()
  if missingApi() or not faction or not isReady() then return false end
  local scan = { phase = "wait", faction = faction, requestedAt = ns.Clock() }
  running, lastReplicate = scan, serverTime()
  if auto then lastAuto = lastReplicate end
  -- The game never answers a request that it throttles.
  local awaited = ns.try("C_AuctionHouse.ReplicateItems", askForHouse)
    and ns.After(Auction.REPLICATE_WAIT, function() endUnanswered(scan) end)
  if not awaited then endUnanswered(scan) end
  return true
end

--- Starts the scan that the player asked for, if possible; returns what to tell them.
local function scanOnRequest()
  if not ns.exportEnabled then return "scanning is off (desktop helper not loaded)" end
  if ns.standingDown then
    return "the Brindle addon is loaded and scans the auction house; this addon stands down"
  end
  if not open then return "open an auctioneer's window first" end
  if running then return "a scan is already running" end
  local facts = State()
  facts.forced = true
  local allowed, reason = Auction.canReplicate(facts)
  if not allowed then return "waiting to scan (" .. (missingApi() or reason) .. ")" end
  if Start(false) then return "scanning the whole auction house..." end
  if not isReady() then return Auction.THROTTLING_TEXT end
  return "can't scan (" .. (missingApi() or "faction unknown") .. ")"
end

--- /qvn scan: disregards fresh prices, the back-off and the player's last search.
function ns.AuctionScanNow()
  ns.Print(scanOnRequest())
end

----------------------------------------------------------------------------------------------------
-- The window

local function isStillOpen(opening)
  return open and showId == opening
end

local function isWithinReadyWait()
  return ns.Clock() - shownAt < Auction.READY_WAIT
end

local function checkOnOpening(opening)
  if not isStillOpen(opening) or running then return end
  if lastForeign and lastForeign > shownAt + Auction.GRACE then return end
  local allowed, reason = Decide(Auction.shouldScan)
  openingWhy = not allowed and reason or nil
  if allowed then
    Start(true)
  elseif reason == "throttling" and isWithinReadyWait() then
    ns.After(Auction.READY_POLL, function() checkOnOpening(opening) end)
  end
end

local function checkWhileOpen(opening)
  ns.After(Auction.LIVE_EVERY, function()
    if not isStillOpen(opening) then return end
    checkWhileOpen(opening)
    if Decide(Auction.shouldRescan) then Start(true) end
  end)
end

local function onShow()
  open, shownAt, showId, openingWhy = true, ns.Clock(), showId + 1, nil
  local opening = showId
  if settings().live and settings().scan then checkWhileOpen(opening) end
  ns.NextFrame(function() checkOnOpening(opening) end)
end

local function onClosed()
  open = false
  if isWaiting() then
    endWithNothing("cancelled")
  elseif running and running.phase == "read" then
    finishReading(running, "closed")
  end
end

local function onMessageDropped()
  if backoffLeft() == 0 then
    backoffStep = backoffStep + 1
    backoffUntil = ns.Clock() + Auction.backoff(backoffStep, settings().stale)
  end
  endUnanswered(running)
end

local function onSearch()
  lastForeign = ns.Clock()
  -- The game itself searches for the player's favourites as the window opens.
  if open and lastForeign - shownAt <= Auction.GRACE then return end
  lastSearch, openingWhy = lastForeign, "searched"
end

local function plainBrowseResult(found)
  local itemKey = ns.typed("table", found) and ns.typed("table", found.itemKey)
  if not itemKey then return nil end
  -- Without its suffix, a variant would be named as its plain item.
  if not ns.isPlain(itemKey.itemSuffix) then return nil end
  local species = itemKey.battlePetSpeciesID
  if not ns.isPlain(species) then species = Strip.UNKNOWN_SPECIES end
  return {
    id = plain(itemKey.itemID), suffix = itemKey.itemSuffix, species = species,
    price = plain(found.minPrice), qty = plain(found.totalQuantity),
    itemLevel = plain(itemKey.itemLevel), itemKey = itemKey,
  }
end

local function onBrowseResults()
  if not open then return end
  local results = {}
  for _, found in ipairs(ns.ask("table", "C_AuctionHouse.GetBrowseResults") or {}) do
    results[#results + 1] = plainBrowseResult(found)
  end
  ns.CatalogueCollect(results, ns.Faction())
end

ns.Listen("AUCTION_HOUSE_SHOW", onShow)
ns.Listen("AUCTION_HOUSE_CLOSED", onClosed)
ns.Listen("AUCTION_HOUSE_THROTTLED_MESSAGE_DROPPED", onMessageDropped)
ns.Listen("AUCTION_HOUSE_BROWSE_RESULTS_UPDATED", onBrowseResults)
ns.Listen("AUCTION_HOUSE_BROWSE_RESULTS_ADDED", onBrowseResults)
answerEventRegistered = ns.Listen(ANSWER_EVENT, onAnswer)

-- The player cannot search by a function that the client lacks, so its absence loses nothing.
for _, name in ipairs(SEARCH_APIS) do
  if ns.api("C_AuctionHouse." .. name) then
    ns.call("hooksecurefunc", C_AuctionHouse, name, function() ns.try(name, onSearch) end)
  end
end

----------------------------------------------------------------------------------------------------
-- Reports: the strip, the panel and /qvn status

--- How far the running scan's phase is, out of how much, and when that phase began.
local function phaseProgress()
  if not running then return 0, 0 end
  if running.phase == "read" then return running.i, running.n, running.readStartedAt end
  if running.phase == "pack" then return running.packed, running.items, running.packStartedAt end
  return 0, 0, running.requestedAt
end

--- Writes the scan fields of the strip's payload, and returns the scanner's share of its flags.
function ns.FillAuctionState(w)
  local FLAGS, current = Strip.FLAGS, settings()
  w.phase, w.lastResult = Strip.PHASE[running and running.phase or "idle"], result
  w.progress, w.total = phaseProgress()
  w.lastBookAt, w.lastItems = last and last.at or 0, last and last.items or 0
  w.lastScanAt = w.lastBookAt -- every scan is an order book
  w.backoff, w.stale = backoffLeft(), math.floor(current.stale / 60)
  return (open and FLAGS.ahOpen or 0)
    + (current.scan and FLAGS.scanOn or 0)
    + (current.book and FLAGS.bookOn or 0)
    + (current.live and FLAGS.liveOn or 0)
    + (isReady() and 0 or FLAGS.throttled)
    + (missingApi() and FLAGS.missingApi or 0)
    + (ns.appLoaded and FLAGS.appLoaded or 0)
end

local function fillIdleProgress(state)
  local allowed, reason = Decide(Auction.shouldScan)
  if allowed then reason = openingWhy end
  if reason == "throttling" and openingWhy == "throttling" then
    if isWithinReadyWait() then
      state.stage, state.elapsed = "ready", ns.Clock() - shownAt
    else
      reason = "readyTimeout"
    end
  end
  if result == RESULT.replicateThrottled and lastBook.state == "throttled" then
    reason = "noAnswer"
  end
  state.reason = reason
  if reason == "throttle" or reason == "noAnswer" then state.remaining = replicateAllowedIn() end
  if reason == "throttled" then state.remaining = backoffLeft() end
end

--- Writes the state of the scan panel, for `Auction.progressView`.
function ns.FillAuctionProgress(state)
  local sending = followSending()
  local streaming = running ~= nil and running.streamId ~= nil
  state.visible = ns.exportEnabled and not ns.standingDown and (open or sending or streaming)
  state.stage, state.elapsed, state.progress, state.total = "idle", 0, 0, 0
  state.reason, state.remaining, state.complete = nil, nil, nil
  if not state.visible then return end

  if running then
    local progress, total, since = phaseProgress()
    state.stage, state.elapsed = running.phase, ns.Clock() - since
    state.progress, state.total = progress, total
  elseif sending then
    state.stage, state.elapsed = "send", ns.Clock() - last.sendStartedAt
    state.progress, state.total = last.progress.sent, last.progress.chunks * last.progress.passes
  elseif last and last.finishedAt and result ~= RESULT.replicateThrottled then
    state.stage, state.elapsed = "done", last.finishedAt - last.requestedAt
    state.complete = last.complete
  else
    fillIdleProgress(state)
  end
end

--- The scan lines of /qvn status.
function ns.AuctionLines()
  followSending()
  local market = ns.PriceMarket()
  return Auction.describe(setmetatable({
    exportEnabled = ns.exportEnabled, label = market and market.label, missing = missingApi(),
    scan = running, lastBook = lastBook, last = last, links = linkStats,
    replicateIn = replicateAllowedIn(),
  }, { __index = State() }))
end
