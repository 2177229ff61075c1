local Addon = require("tests.addon.support.addon")
local Desktop = require("tests.addon.support.desktop")
local Folder = require("sandbox.game.folder")
local PricesFile = require("tests.addon.support.prices_file")
local Scene = require("sandbox.game.scene")
local Secret = require("sandbox.game.secret")

local contains = Addon.assertContains
local ERRORS = 0x100

describe("the addon", function()
  it("leaves only its slash command and its saved table among the globals", function()
    local before = {}
    local game = Addon.login({ prepare = function(starting)
      for name in pairs(starting.globals) do before[name] = true end
    end })
    game:openHouse()
    game:browse()
    Desktop.watch(game):receive()
    local added = {}
    for name in pairs(game.globals) do added[name] = not before[name] or nil end
    assert.same({ QuillvaneDB = true, SLASH_QUILLVANE1 = true }, added)
  end)

  it("paints and scans nothing without the desktop app", function()
    local game = Addon.login({ app = false })
    game:openHouse()
    game:browse()
    game:run(2)
    assert.same({ {}, {} }, { Scene.shapes(game.ui), game.errors })
    assert.equal("scanning is off (desktop helper not loaded)", Addon.say(game, "/qvn scan"))
    assert.equal([[
addon build 2, client 70009, interface 16001
pixel export: off (standalone addon)
prices: Normal Alliance (ruleset normal, the default), no table has this market
the addon's own table: no prices for this market
the desktop app's addon (Quillvane_App) isn't loaded
scan: off (desktop helper not loaded) · Normal Alliance: never scanned]], Addon.say(game, "/qvn"))
    contains(Addon.say(game, "/qvn panel"), "/qvn status | scan | ruleset")
    assert.equal("pixel export: off (standalone addon)", Addon.say(game, "/qvn pixel"))
  end)

  it("shows every bar of what it prints as a bar", function()
    local game, ns = Addon.login()
    assert.equal("/qvn status | scan | ruleset [normal|pvp|rp] | pixel | panel reset | help",
      Addon.say(game, "/qvn help"))
    ns.recordError("strip", "a |cffff0000red|r word")
    contains(Addon.say(game, "/qvn"), "\nerror in strip: a |cffff0000red|r word")
  end)

  it("warns once of a client that it was not built for", function()
    local game = Addon.login({ prepare = function(starting)
      function starting.globals.GetBuildInfo() return "11.0.0", "1", "", 110000 end
    end })
    game.ui:fire("PLAYER_ENTERING_WORLD", false, false)
    assert.same({ "Quillvane: built for WoW: Forever (16xxx); this client reports 110000." },
      game:takeChat())
  end)
end)

describe("the strip", function()
  it("lies on whole pixels in the corner at any screen size", function()
    local game = Addon.login({ app = { settings = { live = false, stale = 659 } } })
    local desktop = Desktop.watch(game)
    for _, size in ipairs({ { 1366, 768 }, { 1920, 1080 }, { 1237, 911 }, { 3840, 2160 } }) do
      game:resize(unpack(size))
      local state = desktop:run(0.1)
      assert.same({ 2, PricesFile.NOW, 1, 0x218, 10 },
        { state.addonBuild, state.serverTime, state.faction, state.flags, state.stale })
      contains(Addon.say(game, "/qvn pixel"),
        ("= 1.0000 (want 1)\nstrip left 0.000 px, top %d.000 px"):format(size[2]))
    end
  end)

  it("tells the player when it could not be built", function()
    local game = Addon.login({ prepare = function(starting)
      local createFrame = starting.globals.CreateFrame
      function starting.globals.CreateFrame(kind, name, parent)
        if parent == starting.globals.WorldFrame then error("no frame today", 0) end
        return createFrame(kind, name, parent)
      end
    end })
    assert.equal("pixel export: on, but the strip could not be built (/qvn status names the error)",
      Addon.say(game, "/qvn pixel"))
    contains(Addon.say(game, "/qvn"), "\nerror in strip: no frame today")
  end)

  local WARM_SECONDS, SPAN_SECONDS = 1, 6

  --- Plays frames whose lengths `nextLength` gives; it is told whether the frame painted an update.
  --- Gives the updates a second after a warm-up and the shortest time that an update stayed on
  --- screen: the game shows what a frame painted when that frame ends, so from then until the frame
  --- that painted the next one ended.
  local function play(nextLength)
    local game = Addon.login()
    local desktop = Desktop.watch(game)
    local updates, shortest, shownAt, painted, tick, seen = 0, math.huge, nil, false, nil, nil
    local length = nextLength(false)
    while game.clock < WARM_SECONDS + SPAN_SECONDS do
      game:frame(length)
      if painted then
        if shownAt then shortest = math.min(shortest, game.clock - shownAt) end
        if game.clock >= WARM_SECONDS and game.clock < WARM_SECONDS + SPAN_SECONDS then
          updates = updates + 1
        end
        shownAt = game.clock
      end
      -- Looking is slow, and a screen that nothing touched shows what it showed.
      painted = false
      if game.ui.revision ~= seen then
        seen = game.ui.revision
        desktop:look()
        painted = desktop.state ~= nil and desktop.state.tick ~= tick
        tick = desktop.state and desktop.state.tick
      end
      length = nextLength(painted)
    end
    assert(#game.errors == 0, game.errors[1])
    return updates / SPAN_SECONDS, shortest
  end

  local function steady(fps)
    return function() return 1 / fps end
  end

  --- Frames of `fps` that come up to `jitter` seconds early or late, in a fixed random order.
  local function jittery(fps, jitter)
    local seed = 20261230
    return function()
      seed = seed * 16807 % 2147483647
      return 1 / fps + jitter * (2 * seed / 2147483647 - 1)
    end
  end

  --- Frames of `fps`, except that the frame that paints every tenth update lasts `hitch` seconds.
  local function hitching(fps, hitch)
    local updates = 0
    return function(painted)
      updates = updates + (painted and 1 or 0)
      return (painted and updates % 10 == 0) and hitch or 1 / fps
    end
  end

  it("updates ten times a second, and keeps each on screen 50 ms after a slow frame", function()
    local game = Addon.login()
    local desktop = Desktop.watch(game)
    assert.same({ 1, 0 }, { desktop:run(0.1).tick, desktop.state.seq })
    game:run(25.4)
    assert.same({ 0, 255 }, { desktop:run(0.1).tick, desktop.state.seq })
    -- No burst of stale updates after a hitch.
    game:frame(5)
    game:run(0.05)
    desktop:look()
    assert.equal(1, desktop.state.tick)

    -- The desktop looks at the screen every 40 ms. `shown` is the least time on screen: under
    -- jitter a frame can be shorter than the last few, so an update may last only the shortest.
    local cases = {}
    for _, fps in ipairs({
      10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
      35, 40, 45, 50, 59, 60, 75, 90, 100, 120, 144, 165, 200, 240,
    }) do
      cases[#cases + 1] = { fps .. " fps", steady(fps), rate = 10, shown = 0.05 }
    end
    cases[#cases + 1] =
      { "20 fps, 5 ms early or late", jittery(20, 0.005), rate = 10, shown = 0.045 }
    for _, fps in ipairs({ 60, 144, 240 }) do
      for _, hitch in ipairs({ 0.067, 0.1, 0.117, 0.2, 0.5, 5 }) do
        cases[#cases + 1] = { ("%d fps, a frame of %s s"):format(fps, hitch), hitching(fps, hitch),
          shown = 0.05 }
      end
    end
    local faults = {}
    for _, case in ipairs(cases) do
      local name, nextLength = unpack(case)
      local rate, shortest = play(nextLength)
      if case.rate and math.abs(rate - case.rate) > 1 / SPAN_SECONDS + 1e-9 then
        faults[#faults + 1] = ("at %s: %.2f updates a second"):format(name, rate)
      end
      if shortest < case.shown - 1e-9 then
        faults[#faults + 1] = ("at %s: an update on screen %.1f ms"):format(name, shortest * 1000)
      end
    end
    assert(#faults == 0, table.concat(faults, "\n"))
  end)

  it("makes no garbage while there is nothing to send", function()
    local game = Addon.login({ app = { markets = { PricesFile.market({}) } } })
    collectgarbage("collect")
    collectgarbage("stop")
    finally(function() collectgarbage("restart") end)
    game:run(1)
    local before = collectgarbage("count")
    game:run(100)
    local after = collectgarbage("count")
    assert.equal(before, after)
  end)

  it("goes on, with its error flag up, when a share of the update fails", function()
    for name, place in pairs({
      FillPriceState = "strip", FillAuctionState = "strip", FillAuctionProgress = "scanProgress",
    }) do
      local game, ns = Addon.login()
      local desktop = Desktop.watch(game)
      ns[name] = function() error("broken", 0) end
      assert.same({ 2, true }, { desktop:run(0.2).tick, desktop:hasFlag(ERRORS) })
      contains(Addon.say(game, "/qvn"), "error in " .. place .. ": broken")
    end
  end)
end)

describe("a game function", function()
  -- Their absence costs nothing: the game is taken to be ready, a search that the client cannot
  -- make need not be heard, a tooltip that cannot tell what filled it shows no bag slot, and the
  -- strip's parent is neither scaled nor faded.
  local DISPENSABLE = {
    ["C_AuctionHouse.IsThrottledMessageSystemReady"] = true,
    ["C_AuctionHouse.SearchForItemKeys"] = true, GetProcessingTooltipInfo = true,
    SetIgnoreParentScale = true, SetIgnoreParentAlpha = true,
  }

  --- Asserts that the status says what is lost without a function, and is silent when nothing is.
  local function assertMissed(status, path)
    local missed = status:match("\nmissing APIs: [^\n]*") or ""
    if DISPENSABLE[path] then return assert.is_nil(missed:find(path, 1, true), path) end
    contains(missed, " " .. path:gsub("%.AddTooltipPostCall$", "") .. " (")
  end

  local FAULTS = {
    missing = { nil, assertMissed },
    throwing = {
      function() error("refused") end,
      function(status) contains(status, "\nerror in ") end,
    },
    secret = {
      function() return Secret.new(), Secret.new(), Secret.new(), Secret.new() end,
      function() end,
    },
  }
  -- Without the last two, the addon cannot know that the desktop app is there.
  local FUNCTIONS = [[
    GetTime GetServerTime GetBuildInfo InCombatLockdown UnitFactionGroup GetPhysicalScreenSize
    debugprofilestop IsShiftKeyDown hooksecurefunc C_Timer.After C_Item.GetItemInfo
    C_Item.GetItemLinkByGUID C_Container.GetContainerItemInfo
    TooltipDataProcessor.AddTooltipPostCall C_AuctionHouse.IsThrottledMessageSystemReady
    C_AuctionHouse.ReplicateItems C_AuctionHouse.GetNumReplicateItems
    C_AuctionHouse.GetReplicateItemInfo C_AuctionHouse.GetReplicateItemLink
    C_AuctionHouse.GetReplicateItemTimeLeft
    C_AuctionHouse.GetBrowseResults C_AuctionHouse.GetItemKeyInfo
    C_AddOns.IsAddOnLoaded issecretvalue]]

  local function playWith(prepare)
    local game, ns = Addon.login({
      height = 768, app = { markets = { PricesFile.market({ { item = 2589, price = 5 } }) } },
      prepare = prepare,
    })
    game:openHouse()
    game:run(1)
    game:browse()
    game:run(1)
    game:tooltip(2589, nil, { stack = 2 })
    for _, words in ipairs({ "scan", "pixel", "ruleset rp" }) do game:slash("/qvn " .. words) end
    return game, ns
  end

  local function replacing(path, replacement)
    return function(starting)
      local namespace, name = path:match("^(.-)%.?([^.]+)$")
      local owner = starting.globals[namespace] or starting.globals
      owner[name] = replacement
    end
  end

  for fault, case in pairs(FAULTS) do
    it("that is " .. fault .. " stops neither the strip nor the status", function()
      for path in FUNCTIONS:gmatch("%S+") do
        local game, ns = playWith(replacing(path, case[1]))
        local blind = path == "issecretvalue" or path == "C_AddOns.IsAddOnLoaded"
        assert.equal(blind, Desktop.watch(game):run(0.1) == nil, path)
        case[2](Addon.say(game, "/qvn"), path)
        if fault ~= "throwing" then assert.same({}, ns.errors, path) end
      end
    end)
  end

  it("that the addon does as well without is not called missing", function()
    local game = playWith(function(starting)
      local house = starting.globals.C_AuctionHouse
      house.IsThrottledMessageSystemReady, house.SearchForItemKeys = nil, nil
      starting.tooltips.main.handle.GetProcessingTooltipInfo = false
      local createFrame = starting.globals.CreateFrame
      function starting.globals.CreateFrame(...)
        local frame = createFrame(...)
        frame.SetIgnoreParentScale, frame.SetIgnoreParentAlpha = false, false
        return frame
      end
    end)
    local status = Addon.say(game, "/qvn")
    contains(status, "\nscan: 60 auctions")
    for name in pairs(DISPENSABLE) do assert.is_nil(status:find(name, 1, true), name) end
  end)
end)

describe("the scan panel", function()
  local function place(game)
    game:openHouse()
    game:run(0.1)
    for _, shape in ipairs(Scene.shapes(game.ui)) do
      if shape.width == 360 then return { shape.x, shape.y } end
    end
  end

  it("stays where it was dragged over a reload, until it is reset", function()
    local game = Addon.login()
    assert.same({ 300, 96 }, place(game))
    assert.is_true(game.ui:drag(-50, -20))
    game:reload()
    assert.same({ 250, 116 }, place(game))
    contains(Addon.say(game, "/qvn Panel RESET"), "scan panel back at the top of the screen")
    assert.same({ { 300, 96 }, {} }, { place(game), game.globals.QuillvaneDB })
  end)

  it("ignores a damaged saved place", function()
    for _, saved in ipairs({
      "7", "{ scanPanel = 7 }", '{ scanPanel = { point = "TOP", relativePoint = "TOP", x = 1 } }',
      '{ scanPanel = { point = "UP", relativePoint = "TOP", x = 1, y = 1 } }',
    }) do
      local folder = Folder.inMemory({ ["Quillvane.lua"] = "QuillvaneDB = " .. saved })
      assert.same({ 300, 96 }, place((Addon.login({ saved = folder }))))
    end
  end)
end)
