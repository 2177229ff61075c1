-- What the addon costs the game. From the repository's root: lua5.1 tests/bench/addon_bench.lua
-- Times are processor time, and include the simulated game's share of the calls.

local Addon = require("tests.addon.support.addon")
local Game = require("sandbox.game.game")
local PricesFile = require("tests.addon.support.prices_file")

local function nowMs()
  return os.clock() * 1000
end

local function report(...)
  print(string.format(...))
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
  report("idle strip: %.0f us an update, %d bytes allocated in %d updates",
    spent * 1000 / UPDATES, allocated, UPDATES)
end

--- Reads and packs a house; returns { total, frames (sorted), bytes }, with times in milliseconds.
local function scan(app, auctions)
  local game, ns = Addon.login({ app = app, auctions = auctions, profilerMs = nowMs })
  game:openHouse()
  collectgarbage("collect")
  local state, frames = {}, {}
  repeat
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

local function bestScan(form, app, auctions)
  local runs = { scan(app, auctions), scan(app, auctions), scan(app, auctions) }
  table.sort(runs, function(a, b) return a.total < b.total end)
  local total, frames, bytes = runs[1].total, runs[1].frames, runs[1].bytes
  report("%-8s %6d auctions: %5.0f ms in %3d frames, median %4.1f ms, worst %5.1f ms, %d bytes",
    form, auctions, total, #frames, frames[math.ceil(#frames / 2)], frames[#frames], bytes)
  return total
end

local function scans(form, app)
  local small, large = bestScan(form, app, 10000), bestScan(form, app, 100000)
  report("%-8s ten times the auctions take %.1f times as long", form, large / small)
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
    report("tooltip in %d keys (%d pages), %s: %.2f ms, %.2f pages decoded", KEYS, #market.pages,
      case[1], (nowMs() - began) / LOOKUPS, (decoded - before) / LOOKUPS)
  end
end

idleUpdates()
scans("stream", {})
scans("transfer", { strip = {} })
lookups()
