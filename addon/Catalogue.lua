-- The catalogue: what the auction house calls the goods in the player's own browse results. The
-- names go to the desktop app as one transfer, once a session for each faction.

local _, ns = ...

local Strip, plain = ns.Strip, ns.plain
local format, concat = string.format, table.concat

local KEY_INFO_API = "C_AuctionHouse.GetItemKeyInfo"
local READS_PER_FRAME = 200
local INFO_WAIT_SECONDS = 5 -- for item data that the client had not cached
local STRIP_WAIT_SECONDS, STRIP_POLL_SECONDS = 300, 1
local LEVEL_SAMPLES = 3

local sent = {} -- the factions whose catalogue went out
local job -- the collection in progress
local last -- the latest catalogue: { faction, state, at, count, missing, transfer }

----------------------------------------------------------------------------------------------------
-- Item levels. An item key leaves the level out; these counters show whether that loses anything.

local levels = { tested = 0, differing = 0, samples = {} }
local baseLevels = {} -- item id to its base level, or to false when the game does not tell

local function baseLevelOf(id)
  if baseLevels[id] == nil then
    local _, _, _, level = ns.call("C_Item.GetItemInfo", id)
    baseLevels[id] = ns.typed("number", level) or false
  end
  return baseLevels[id]
end

local function checkLevel(id, level)
  local base = baseLevelOf(id)
  if not base then return end
  levels.tested = levels.tested + 1
  if level == base then return end
  levels.differing = levels.differing + 1
  if #levels.samples < LEVEL_SAMPLES then
    table.insert(levels.samples, format("%d: %d vs %d", id, level, base))
  end
end

----------------------------------------------------------------------------------------------------
-- Sending

--- Starts the transfer as soon as the strip is free: a catalogue never replaces a book.
local function sendWhenFree(catalogue, bytes, queuedAt)
  if last ~= catalogue then return end
  if ns.bulk:active() then
    local retrying = ns.Clock() - queuedAt <= STRIP_WAIT_SECONDS
      and ns.After(STRIP_POLL_SECONDS, function() sendWhenFree(catalogue, bytes, queuedAt) end)
    if not retrying then catalogue.state = "gave up" end
    return
  end
  local id = ns.NewTransferId()
  if not ns.bulk:start(id, bytes) then return end
  catalogue.state, catalogue.transfer, catalogue.at = "sent", id, ns.ServerTime() or 0
  sent[catalogue.faction] = true
end

local function buildText()
  local version, build = ns.ClientBuild()
  return version and build and version .. "." .. build
end

local function finish()
  local entries = Strip.catalogueEntries(job.names)
  last.at, last.count, last.missing = ns.ServerTime() or 0, #entries, #job.missing
  job = nil
  local bytes = Strip.catalogueBytes(last.at, Strip.FACTIONS[last.faction], buildText(), entries)
  last.state = bytes and "queued" or "empty"
  if bytes then sendWhenFree(last, bytes, ns.Clock()) end
end

--- Hears that a transfer was replaced. If it was the catalogue's, the next browse sends it again.
function ns.CatalogueCutShort(transfer)
  if last and last.state == "sent" and last.transfer == transfer then
    last.state, sent[last.faction] = "cut short", nil
  end
end

----------------------------------------------------------------------------------------------------
-- Collecting: one pass over all the keys, and a second over those whose data had to be fetched

local function flagIf(value, flag)
  return plain(value) == true and flag or 0
end

local function readName(key)
  local info = ns.ask("table", KEY_INFO_API, key.itemKey)
  local name = info and ns.typed("string", info.itemName)
  if not name or name == "" then return nil end
  return {
    id = key.id, v = key.v, name = name,
    quality = plain(info.quality), icon = plain(info.iconFileID),
    flags = flagIf(info.isCommodity, Strip.CAT_COMMODITY)
      + flagIf(info.isEquipment, Strip.CAT_EQUIPMENT) + flagIf(info.isPet, Strip.CAT_PET),
  }
end

local function readKey(key)
  if job.pass == 1 then
    for _, level in ipairs(key.levels) do checkLevel(key.id, level) end
  end
  local name = readName(key)
  if name then table.insert(job.names, name) else table.insert(job.missing, key) end
end

--- Reads the keys, a batch in each frame, and then calls `onDone`.
local function runPass(pass, keys, onDone)
  job.pass, job.missing = pass, {}
  local read = 0
  ns.Spread(function()
    local batchEnd = math.min(read + READS_PER_FRAME, #keys)
    for i = read + 1, batchEnd do readKey(keys[i]) end
    read = batchEnd
    if read == #keys then onDone() end
    return read < #keys
  end)
end

--- Starts the second pass, unless that job's wait has ended already.
local function endWait(waitingJob)
  if not waitingJob.awaited then return end
  waitingJob.awaited = nil
  runPass(2, waitingJob.missing, finish)
end

local function afterFirstPass()
  if #job.missing == 0 then return finish() end
  local waitingJob = job
  job.awaited = #job.missing
  if not ns.After(INFO_WAIT_SECONDS, function() endWait(waitingJob) end) then endWait(job) end
end

ns.Listen("ITEM_KEY_ITEM_INFO_RECEIVED", function()
  if not (job and job.awaited) then return end
  job.awaited = job.awaited - 1
  if job.awaited == 0 then endWait(job) end
end)

local function isNameable(result)
  return Strip.isWhole(result.id, 1, Strip.MAX_ITEM) and type(result.itemKey) == "table"
    and result.species ~= Strip.UNKNOWN_SPECIES
end

--- One { id, v, itemKey, levels } for each item key among the results.
local function distinctKeys(results)
  local list, byKey = {}, {}
  for _, result in ipairs(results) do
    if isNameable(result) then
      local v = Strip.vOf(result.suffix, result.species)
      local key = Strip.keyOf(result.id, v)
      if not byKey[key] then
        byKey[key] = { id = result.id, v = v, itemKey = result.itemKey, levels = {} }
        list[#list + 1] = byKey[key]
      end
      local seen = byKey[key].levels
      if type(result.itemLevel) == "number" then seen[#seen + 1] = result.itemLevel end
    end
  end
  return list
end

--- Collects and sends the names of browse results { id, suffix, species, itemLevel, itemKey }.
function ns.CatalogueCollect(results, faction)
  if not ns.exportEnabled or not Strip.FACTIONS[faction] or sent[faction] or job then return end
  if not ns.api(KEY_INFO_API) then
    ns.missing[KEY_INFO_API] = true
    return
  end
  local keys = distinctKeys(results)
  if #keys == 0 then return end
  job = { names = {} }
  last = { faction = faction, state = "collecting", at = ns.ServerTime() or 0, missing = 0 }
  runPass(1, keys, afterFirstPass)
end

----------------------------------------------------------------------------------------------------
-- /qvn status

local function stateText()
  if last.state == "collecting" then return "reading the auction house's names" end
  if last.state == "empty" then return "no names came back (tries again after the next scan)" end
  if last.state == "queued" then return format("%d names wait for the bulk strip", last.count) end
  if last.state ~= "sent" then return last.state end
  return format("%d names sent %s", last.count, ns.Auction.ago((ns.ServerTime() or 0) - last.at))
end

function ns.CatalogueLines()
  local lines = {}
  if last then
    lines[1] = "catalogue: " .. stateText()
      .. (last.missing > 0 and format(" (%d keys had no info in time)", last.missing) or "")
  end
  if levels.tested > 0 then
    lines[#lines + 1] = format("item levels: %d of %d results differ from their item's base level",
      levels.differing, levels.tested)
      .. (#levels.samples > 0 and " (e.g. item " .. concat(levels.samples, ", ") .. ")" or "")
  end
  return lines
end
