-- What the addon costs the game. Run it with: scripts/bench addon
-- Times are processor time, and include the simulated game's share of the calls.

local Addon = require("tests.addon.support.addon")
local Game = require("sandbox.game.game")
local PricesFile = require("tests.addon.support.prices_file")

local function nowMs()
  return os.clock() * 1000
end

local function report(name, value, unit, limit)
  print(table.concat({ name, value, unit, limit or "" }, "\t"))
end

local function idleUpdates()
  local UPDATES = 1000
  local game = Addon.login()
  collectgarbage("collect")
  collectgarbage("stop")
  game:run(1)
  local kilobytes, began = collectgarbage("count"), nowMs()
  game:run(UPDATES / 10)
  local spent, allocated = nowMs() - began, (collectgarbage("count") - kilobytes) * 1024
  collectgarbage("restart")
  report("idle strip, an update", spent * 1000 / UPDATES, "us")
  report(("idle strip, allocated in %d updates"):format(UPDATES), allocated, "bytes", 0)
end

-- Between two of the addon's frames the game draws the world, which leaves little of the addon's
-- data in the processor's cache. Reading this, larger than a processor's last cache, does the same
-- here. Without it a small house stayed cached from frame to frame where a large one could not, so
-- the ratio of their times grew with the memory traffic of other programs as much as with the
-- addon's own work.
local SCENERY = ("\1"):rep(64 * 2 ^ 20)

local function drawTheWorld()
  SCENERY:find("\0", 1, true)
end

--- Reads and packs a house; returns { total, frames (sorted), bytes }, with times in milliseconds.
local function scan(app, auctions)
  local game, ns = Addon.login({ app = app, auctions = auctions, profilerMs = nowMs })
  game:openHouse()
  collectgarbage("collect")
  local state, frames = {}, {}
  repeat
    drawTheWorld()
    local began = nowMs()
    game:frame(Game.FRAME_SECONDS)
    local spent = nowMs() - began
    ns.FillAuctionState(state)
    if #frames > 0 or state.phase > ns.Strip.PHASE.wait then frames[#frames + 1] = spent end
  until state.lastResult ~= ns.Strip.RESULT.none
  assert(state.lastResult == ns.Strip.RESULT.complete and #game.errors == 0)

  local total = 0
  for _, spent in ipairs(frames) do total = total + spent end
  table.sort(frames)
  return { total = total, frames = frames, bytes = ns.bulk.length }
end

--- A machine's speed drifts, so the two sizes take turns and are measured for about equally long.
local function scans(form, app)
  local ROUNDS = 5
  local large, largeMs, smallMs = nil, 0, 0
  for _ = 1, ROUNDS do
    for _ = 1, 10 do smallMs = smallMs + scan(app, 10000).total / 10 end
    local run = scan(app, 100000)
    largeMs = largeMs + run.total
    if not large or run.total < large.total then large = run end
  end

  local name, frames = "100,000 auctions as a " .. form, large.frames
  report(name, large.total, "ms")
  report(name .. ", spread over", #frames, "frames")
  report(name .. ", median frame", frames[math.ceil(#frames / 2)], "ms")
  report(name .. ", worst frame", frames[#frames], "ms")
  report(name .. ", sent", large.bytes, "bytes")
  report(name .. ", against 10,000", largeMs / smallMs, "x", 12)
end

local function lookups()
  local KEYS, ROWS_PER_PAGE, LOOKUPS = 30000, 150, 500
  local rows = {}
  for i = 1, KEYS do
    rows[i] = {
      item = 3 * i, price = 7 * i, qty = i % 50, age = 30, close1 = 6 * i, close7 = 8 * i,
      low7 = 5 * i, high7 = 9 * i, points = { 900, 800, 0, 1000, 700, 600, 750 },
    }
  end
  local market = PricesFile.market(rows, { perPage = ROWS_PER_PAGE })
  local game, ns = Addon.login({ app = { markets = { market } } })
  local decodePage, decoded = ns.Prices.decodePage, 0
  function ns.Prices.decodePage(...)
    decoded = decoded + 1
    return decodePage(...)
  end

  for _, case in ipairs({ { "uncached", 7919 }, { "cached", 0 } }) do
    local began, before = nowMs(), decoded
    for i = 1, LOOKUPS do assert(#game:tooltip(3 * (i * case[2] % KEYS + 1)) > 1) end
    local name = "tooltip in 30,000 keys, " .. case[1]
    report(name, (nowMs() - began) / LOOKUPS, "ms")
    report(name .. ", decoded", (decoded - before) / LOOKUPS, "pages", 1)
  end
end

idleUpdates()
scans("stream", {})
scans("transfer", { strip = {} })
lookups()
