local Addon = require("tests.addon.support.addon")
local Desktop = require("tests.addon.support.desktop")
local Game = require("sandbox.game.game")
local PricesFile = require("tests.addon.support.prices_file")
local Secret = require("sandbox.game.secret")
local Wire = require("tests.addon.support.wire")

local contains = Addon.assertContains
local COMPLETE, CLOSED, EMPTY, ERROR, NO_ANSWER = 1, 2, 7, 8, 9
local IN_COMBAT, THROTTLED, MISSING_API, ERRORS = 0x004, 0x040, 0x080, 0x100
local NO_STREAMS = { strip = { kinds = {} } }

local game, ns, desktop, requests

--- Logs in and opens the auction house. `alter` may change C_AuctionHouse first.
local function openHouse(options, alter)
  requests = 0
  function options.prepare(starting)
    local house = starting.globals.C_AuctionHouse
    starting.globals.hooksecurefunc(house, "ReplicateItems", function() requests = requests + 1 end)
    if alter then alter(house, starting) end
  end
  game, ns = Addon.login(options)
  desktop = Desktop.watch(game, options.top)
  game:openHouse()
end

--- Asserts that the book holds exactly the first `count` auctions of the house.
local function assertHolds(book, count)
  local entries, bids = {}, {}
  for i = 1, count do
    local a = game.house.auctions[i]
    local suffix, species = a.good.suffix, a.good.species
    local v = species > 0 and 65536 + species or suffix < 0 and -2 * suffix - 1 or 2 * suffix
    local unit = math.floor(a.buyout / a.count)
    local entry = Wire.entryText(a.good.id, v, unit, a.count, a.timeLeft + 1)
    local bid = Wire.bidText(entry, a.minBid + 1, a.bid + 1, a.minIncrement + 1)
    entries[entry], bids[bid] = (entries[entry] or 0) + 1, (bids[bid] or 0) + 1
  end
  assert.same(entries, book.entries)
  assert.same(bids, book.bids)
end

local function scanState()
  local w = {}
  ns.FillAuctionState(w)
  return w
end

--- Runs single frames until the scanner is in a phase.
local function advanceTo(phase)
  for _ = 1, 600 do
    if scanState().phase == ns.Strip.PHASE[phase] then return end
    game:frame(Game.FRAME_SECONDS)
  end
  error("the scanner never came to " .. phase)
end

local function status()
  return Addon.say(game, "/qvn status")
end

describe("opening the auction house", function()
  for kind, app in pairs({ [7] = {}, [5] = NO_STREAMS }) do
    it("sends every auction over the screen as a book of kind " .. kind, function()
      openHouse({ auctions = 1500, faction = "Horde", app = app })
      local book = desktop:receive()
      assert.same({ kind, PricesFile.NOW, 2 + 4 }, { book.kind, book.at, book.flags })
      assertHolds(book, 1500)

      local state = desktop:run(0.1)
      assert.same({ COMPLETE, book.at, 188 },
        { state.lastResult, state.lastBookAt, state.lastItems })
      assert.is_nil(desktop.bulk)
      assert.truthy(desktop.captions["Waiting for auction house"])
      assert.truthy(desktop.captions["Sending scan to desktop: 50%"])
      assert.equal("Scan complete; sending finished", desktop.texts[3])
      contains(status(), "scan: 1500 auctions, 188 items just now, sent twice\ntransfer: "
        .. (kind == 7 and "incremental" or "legacy"))
      assert.is_true(ns.PriceOf(2589, 0).own)
    end)
  end

  it("does not scan while the prices are fresh, unless the player asks", function()
    openHouse({ app = { markets = { PricesFile.market({}, { book = PricesFile.NOW - 10 }) } } })
    desktop:run(1)
    assert.same({ 0, "Prices are current" }, { requests, desktop.texts[2] })
    assert.equal("scanning the whole auction house...", Addon.say(game, "/qvn scan"))
    assert.equal("a scan is already running", Addon.say(game, "/qvn scan"))
    desktop:receive()
    assert.equal("waiting to scan (throttle)", Addon.say(game, "/qvn scan"))
    game:closeHouse()
    assert.equal("open an auctioneer's window first", Addon.say(game, "/qvn scan"))
    desktop:run(0.1)
    assert.same({}, desktop.texts)
  end)

  it("scans again after twenty minutes, as long as the window stays open", function()
    openHouse({})
    desktop:receive()
    game:run(1190)
    assert.equal(1, requests)
    game:run(45)
    assert.equal(2, requests)
    game:closeHouse()
    game:run(1300)
    assert.equal(2, requests)
  end)

  it("waits out combat, and a minute after the player's own search", function()
    openHouse({}, function(_, starting) starting.combat = true end)
    desktop:run(1)
    assert.same({ true, "Paused during combat" }, { desktop:hasFlag(IN_COMBAT), desktop.texts[2] })
    game.combat = false
    game:browse()
    desktop:run(0.1)
    assert.equal("Paused while you search", desktop.texts[2])
    game:run(85)
    assert.equal(0, requests)
    game:run(10)
    assert.equal(1, requests)
  end)

  it("stands down for Brindle, with the strip below that addon's", function()
    openHouse({ top = 24, files = { ["Brindle/Brindle.toc"] = "" } })
    desktop:run(1)
    assert.same({ 0, true, {} }, { requests, desktop:hasFlag(1), desktop.texts })
    contains(Addon.say(game, "/qvn scan"), "this addon stands down")
    contains(status(), "scan: standing down (the Brindle addon scans) · Normal Alliance: never")
  end)
end)

describe("the game's throttle", function()
  local function busy(_, starting) starting.busy = true end

  it("delays the opening scan until the message system is ready", function()
    openHouse({}, busy)
    desktop:run(1)
    assert.same({ true, "Waiting for game to be ready" },
      { desktop:hasFlag(THROTTLED), desktop.texts[3] })
    contains(Addon.say(game, "/qvn scan"), "the game is throttling")
    game.busy = false
    desktop:run(0.2)
    assert.equal(1, requests)
  end)

  it("is polled for a minute and no longer", function()
    openHouse({}, busy)
    game:run(61)
    desktop:look()
    assert.equal("Game still busy; reopen to retry", desktop.texts[2])
    game.busy = false
    game:run(5)
    assert.equal(0, requests)
  end)

  it("is no longer polled once the player has searched", function()
    openHouse({}, busy)
    game:run(1)
    game.globals.C_AuctionHouse.SearchForFavorites({})
    game:run(11)
    game.busy = false
    game:run(5)
    assert.equal(0, requests)
  end)

  it("ends a request that it leaves unanswered, until a later one succeeds", function()
    openHouse({}, function(_, starting) starting.replicatedAt = 0 end)
    desktop:run(1)
    game.ui:fire("REPLICATE_ITEM_LIST_UPDATE") -- an empty list is no answer
    assert.equal(2, desktop:run(8.5).phase)
    assert.equal(NO_ANSWER, desktop:run(1).lastResult)
    assert.same({ "Quillvane", "In 19m 50s", "No auction house response" }, desktop.texts)
    contains(status(), "gave no answer; waiting to retry (just now)\nscan: next scan allowed in 20")
    desktop:skip(1200)
    desktop:receive()
    assert.is_nil(status():find("gave no answer"))
  end)

  it("doubles the back-off with each dropped message, until a complete book", function()
    local function drop()
      game.ui:fire("AUCTION_HOUSE_THROTTLED_MESSAGE_DROPPED")
      return math.floor(scanState().backoff + 0.5)
    end
    openHouse({})
    advanceTo("wait")
    assert.same({ 600, NO_ANSWER }, { drop(), scanState().lastResult })
    game:closeHouse()
    for _, expected in ipairs({ 600, 1200, 2400, 3600 }) do
      assert.same({ expected, expected }, { drop(), drop() })
      contains(status(), ("throttled by the game; next scan in %d min"):format(expected / 60))
      desktop:skip(expected)
    end
    game:openHouse()
    desktop:receive()
    assert.equal(600, drop())
  end)
end)

describe("closing the window", function()
  it("sends nothing while the answer is awaited", function()
    openHouse({})
    advanceTo("wait")
    game:closeHouse()
    assert.same({ 0, 0, {} }, { desktop:run(11).phase, desktop.state.lastResult, desktop.records })
  end)

  it("sends what was read so far, marked as partial", function()
    openHouse({ auctions = 2500 })
    advanceTo("read")
    game:closeHouse()
    local book = desktop:receive()
    assert.same({ 1, CLOSED }, { book.flags, desktop.state.lastResult })
    assertHolds(book, 1000)
    contains(status(), "sent twice, stopped early (the window closed)")
  end)
end)

describe("a scan's work", function()
  it("is cut into frames by the profiler clock", function()
    -- The clock is read at the start, at row 1000, and then at every 64th row.
    local rowsByStep = { [0] = 1000, [-1] = 1000, [2] = 1000, [0.5] = 1152, [1e-6] = 10000 }
    for step, rows in pairs(rowsByStep) do
      local ms = 0
      openHouse({ auctions = 10001, profilerMs = function() ms = ms + step; return ms end })
      advanceTo("read")
      assert.equal(rows, scanState().progress)
    end
    openHouse({ auctions = 8000 }, function(_, client) client.globals.debugprofilestop = nil end)
    advanceTo("pack")
    game:run(2 * Game.FRAME_SECONDS)
    assert.same({ 800, 1000 }, { scanState().progress, scanState().total })
  end)

  it("spreads the checksum of a single transfer over frames as well", function()
    local ms = 0
    local function slowClock() ms = ms + 2; return ms end
    openHouse({ auctions = 600, app = NO_STREAMS, profilerMs = slowClock })
    local adler32, longest = ns.Strip.adler32, 0
    function ns.Strip.adler32(bytes, previous)
      longest = math.max(longest, #bytes)
      return adler32(bytes, previous)
    end
    assertHolds(desktop:receive(), 600)
    assert.is_true(longest < ns.bulk.length / 2)
  end)
end)

describe("a stream", function()
  it("that outgrows its limit is aborted, and the book goes as one transfer", function()
    openHouse({ auctions = 600 })
    ns.Strip.STREAM_MAX = 2
    local book = desktop:receive()
    assert.same({ 5, 3, false }, { book.kind, desktop.aborts, desktop:hasFlag(ERRORS) })
    assertHolds(book, 600)
  end)

  it("that another transfer replaces fails without harming that transfer", function()
    openHouse({})
    advanceTo("pack")
    local items = ns.Strip.scanItems({ { id = 1, price = 1, qty = 1 } })
    ns.bulk:start(ns.bulk.transfer % 65535 + 1, ns.Strip.scanBytes(1, 1, true, items))
    assert.equal(2, desktop:receive().kind)
    assert.same({ 3, ERROR }, { desktop.aborts, desktop.state.lastResult })
    contains(status(), "error in bookPacking: book stream replaced during packing")
  end)
end)

describe("a client that misbehaves", function()
  it("by throwing in mid-read still gets the rows before it sent", function()
    openHouse({}, function(house)
      local read = house.GetReplicateItemInfo
      function house.GetReplicateItemInfo(row) return read(row < 40 and row or error("gone", 0)) end
    end)
    assertHolds(desktop:receive(), 40)
    assert.same({ ERROR, true }, { desktop.state.lastResult, desktop:hasFlag(ERRORS) })
    contains(status(), "error in C_AuctionHouse.GetReplicateItemInfo: gone")
  end)

  it("by keeping values secret has those rows skipped", function()
    for _, name in ipairs({
      "GetReplicateItemBattlePetInfo", "GetReplicateItemInfo", "GetReplicateItemLink",
    }) do
      openHouse({}, function(house)
        house[name] = function()
          local values = {}
          for i = 1, 18 do values[i] = Secret.new() end
          return unpack(values)
        end
      end)
      assert.equal(EMPTY, desktop:run(1).lastResult)
      assert.same({ {}, {} }, { desktop.records, ns.errors })
      contains(status(), "scan: the auction house answered with nothing (just now)")
    end
  end)

  it("by lacking a function or an event is not asked at all", function()
    for name, remove in pairs({
      ["C_AuctionHouse.GetReplicateItemLink"] = function(api) api.GetReplicateItemLink = nil end,
      C_AuctionHouse = function(_, starting) starting.globals.C_AuctionHouse = nil end,
      REPLICATE_ITEM_LIST_UPDATE = function(_, starting)
        starting.ui.knownEvents.REPLICATE_ITEM_LIST_UPDATE = nil
      end,
    }) do
      openHouse({}, remove)
      desktop:run(1)
      assert.same({ 0, true, "Scan unavailable on this client" },
        { requests, desktop:hasFlag(MISSING_API), desktop.texts[2] })
      assert.equal("waiting to scan (" .. name .. ")", Addon.say(game, "/qvn scan"))
      contains(status(), "can't scan: this client has no " .. name)
    end
  end)
end)
