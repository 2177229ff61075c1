local Auction = require("tests.addon.support.addon").core().Auction

local NOW = 10000

local function facts(changes, settings)
  local o = { settings = Auction.settings(true, settings), faction = "Horde", now = NOW }
  o.canReplicate = true
  for name, value in pairs(changes) do o[name] = value end
  return o
end

describe("the scanner's rules", function()
  it("take their settings from the desktop app, and do not scan without it", function()
    assert.same({ scan = false, book = true, live = true, stale = 300 }, Auction.settings(false))
    assert.same({ scan = true, book = false, live = true, stale = 14400 },
      Auction.settings(true, { scan = 0, book = false, stale = 1 / 0 }))
  end)

  it("give the first reason that speaks against a scan", function()
    -- Each obstacle in turn is added to all those before it, and must outrank them.
    local o = facts({})
    assert.same({ true, "replicate" }, { Auction.shouldScan(o) })
    for _, case in ipairs({
      { "once", o, "lastAuto", NOW - 299 }, { "fresh", o, "ownBookAt", NOW - 299 },
      { "throttle", o, "lastReplicate", NOW - 1199 }, { "missing", o, "canReplicate", false },
      { "off", o.settings, "book", false }, { "searched", o, "quiet", 9.9 },
      { "throttled", o, "backoff", 1 }, { "throttling", o, "throttling", true },
      { "running", o, "running", true }, { "combat", o, "combat", true },
      { "faction", o, "faction", "Neutral" }, { "brindle", o, "standingDown", true },
      { "off", o.settings, "scan", false },
    }) do
      local reason, owner, name, value = unpack(case)
      owner[name] = value
      assert.same({ false, reason }, { Auction.shouldScan(o) })
    end
    assert.is_true((Auction.shouldScan(facts({
      lastAuto = NOW - 300, bookAt = NOW - 300, lastReplicate = NOW - 1200, quiet = 10,
    }))))
  end)

  it("are stricter while the window stays open", function()
    for reason, o in pairs({
      live = facts({ combat = true }, { live = false }),
      combat = facts({ combat = true, sending = true }),
      sending = facts({ sending = true, quiet = 1 }),
      searched = facts({ quiet = 59, throttling = true }),
      replicate = facts({ quiet = 60 }),
    }) do
      assert.equal(reason, select(2, Auction.shouldRescan(o)))
    end
  end)
end)

describe("the scanner's words", function()
  it("round times the player's way", function()
    local durations = { [-5] = "0s", [58.2] = "59s", [60] = "1m 00s", [3661] = "61m 01s" }
    for seconds, text in pairs(durations) do assert.equal(text, Auction.duration(seconds)) end
    for seconds, text in pairs({ [59] = "just now", [60] = "1 min ago", [86400] = "1 d ago" }) do
      assert.equal(text, Auction.ago(seconds))
    end
    assert.equal("sending again, 3 of 10 chunks",
      Auction.progress({ passes = 2, pass = 2, chunks = 10, sent = 13 }))
  end)

  it("estimate each stage", function()
    for _, case in ipairs({
      { "wait", 0, 1.5, "Waiting for auction house", "2s elapsed" },
      { "read", 25, 0.2, "Reading auctions: 25 / 100", "1s elapsed", 0.25 },
      { "pack", 25, 2, "Preparing prices: 25 / 100", "~6s this step", 0.25 },
      { "send", 0, 5, "Sending scan to desktop: 0%", "~10s left", 0 },
      { "send", 50, 100, "Sending scan to desktop: 50%", "~1m 40s left", 0.5 },
      { "done", 0, 7, "Partial scan; sending finished", "7s total", 1 },
      { "idle", 0, 0, "Waiting to scan", "" },
    }) do
      local state = { stage = case[1], progress = case[2], elapsed = case[3], total = 100 }
      local view = Auction.progressView(state)
      assert.same({ unpack(case, 4, 6) }, { view.caption, view.estimate, view.ratio })
    end
  end)
end)
