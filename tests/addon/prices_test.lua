local Addon = require("tests.addon.support.addon")
local Desktop = require("tests.addon.support.desktop")
local PricesFile = require("tests.addon.support.prices_file")

local Prices = Addon.core().Prices
local NOW, market, numbers = PricesFile.NOW, PricesFile.market, PricesFile.numbers
local VARIANT = 2 ^ 31

describe("a prices file", function()
  local function with(changes)
    local changed = market({ { item = 5 }, { item = 6 } }, { perPage = 1 })
    for name, value in pairs(changes) do changed[name] = value end
    return changed
  end

  it("is refused whole, with the reason", function()
    local one = with({})
    for i, case in ipairs({
      { "not version 1", { v = 2 } },
      { "bad header", { at = -1 } },
      { "bad header", { env = 1 } },
      { "too many markets", { markets = { one, one, one, one, one, one, one } } },
      { "a market twice", { markets = { one, one } } },
      { "bad market", { markets = { with({ id = "forever.normal.neutral.us" }) } } },
      { "bad market", { markets = { one, one, with({ n = 0.5 }) } } },
      { "bad market", { markets = { with({ keys = { 6, 5 + VARIANT } }) } } },
      { "bad market", { markets = { with({ keys = { 5, 6 + 65536 * VARIANT } }) } } },
      { "bad market", { markets = { with({ keys = { VARIANT, 6 } }) } } },
      { "bad market", { markets = { with({ pages = { "" } }) } } },
      { nil, { markets = { with({ keys = { 5 + VARIANT, 6 } }) } } },
    }) do
      assert.equal(case[1], select(2, Prices.validate(PricesFile.content(case[2]))), i)
    end
  end)

  it("gives only well-typed settings, and streams only for both kinds", function()
    assert.same({ scan = false, stale = 300 },
      Prices.settings({ settings = { scan = false, book = 1, stale = 60 } }))
    assert.same({}, Prices.settings({ settings = { stale = 400.5 } }))
    assert.is_true(Prices.streamSupported({ strip = { kinds = { 7, 2, 6 } } }))
    for _, kinds in ipairs({ { 6 }, { 6, 7, "8" }, { 6, 7, ("x"):rep(15):byte(1, -1) }, 67 }) do
      assert.is_false(Prices.streamSupported({ strip = { kinds = kinds } }))
    end
  end)
end)

describe("a page", function()
  it("decodes as the desktop app writes it", function()
    assert.same({ {
      key = 2589, price = 5000, qty = 12, age = 42, close1 = 4800, close7 = 0, low7 = 4500,
      high7 = 5200, points = { 962, 0, 1000 },
    } }, Prices.decodePage("9wCAo8ENqBg2EA0sEwiFDieAof", 2589))
    assert.same({ 2 ^ 53 - 1, 12 }, { Prices.read("//////////H", 1) })
  end)

  it("is refused whole when any of it is malformed", function()
    local row = numbers({ 5, 0, 1, 0, 0, 0, 0, 0, 0, 0 })
    for why, page in pairs({
      ["another first key"] = numbers({ 6, 0, 1, 0, 0, 0, 0, 0, 0, 0 }),
      ["a repeated key"] = row .. numbers({ 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 }),
      ["a pet of no species"] = row .. numbers({ 0, 65536, 1, 0, 0, 0, 0, 0, 0, 0 }),
      ["eight points"] = numbers({ 5, 0, 1, 0, 0, 0, 0, 0, 9, 8, 1, 1, 1, 1, 1, 1, 1, 1 }),
      ["points of no high"] = numbers({ 5, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1 }),
      ["a point too high"] = numbers({ 5, 0, 1, 0, 0, 0, 0, 0, 9, 1, 1001 }),
      ["a cut row"] = row:sub(1, -2),
      ["a stray character"] = row .. "!",
      ["an endless number"] = "FA" .. ("/"):rep(11) .. "AAAAAAAA",
    }) do
      assert.is_nil(Prices.decodePage(page, 5), why)
    end
  end)
end)

describe("a market's book", function()
  it("decodes only the page it needs, keeps eight, and counts a bad one once", function()
    local rows = {}
    for i = 1, 100 do rows[i] = { item = 2 * i, price = i } end
    local entry = market(rows, { perPage = 10 })
    entry.pages[1] = "!"
    local book = Prices.new(entry)
    assert.equal(40, book:get(80).price)
    assert.is_nil(book:get(79, 0) or book:get(1))
    assert.same({ 4 }, book.order)
    for _ = 1, 2 do
      for i = 1, 100 do assert.equal(i > 10 and i or nil, (book:get(2 * i, 0) or {}).price) end
    end
    assert.same({ { 3, 4, 5, 6, 7, 8, 9, 10 }, 1 }, { book.order, book.bad })
  end)

  it("sums up an item's variants across pages when there is no link", function()
    local book = Prices.new(market({
      { item = 5, price = 1 }, { item = 5, v = 2, price = 30, qty = 2, age = 9 },
      { item = 5, v = 9, price = 20, qty = 3, age = 1 }, { item = 5, v = 11, age = 5 },
    }, { perPage = 2 }))
    assert.same({
      variants = 3, price = 20, qty = 5, at = NOW - 60, own = false, noneListed = false,
    }, book:get(5))
    assert.same({ 1, 20 }, { book:get(5, 0).price, book:get(5, -5).price })
  end)

  it("lets the newer of a row and an own scan speak", function()
    local book = Prices.new(market({
      { item = 5, price = 10, age = 9, close1 = 8 }, { item = 6, price = 10, age = 9 },
      { item = 7, price = 10 },
    }))
    local function reading(id)
      local e = book:get(id)
      return e and { e.price, e.qty, NOW - e.at, e.own }
    end
    book:applyScan({ { id = 6, price = 2, qty = 1 }, { id = 8, price = 3, qty = 1 } }, NOW - 90)
    assert.same({ { 10, nil, 540, false }, { 3, 1, 90, true } }, { reading(5), reading(8) })

    book:applyScan({ { key = 5, price = 4, qty = 2 }, { key = 7, price = 4 } }, NOW - 60, true)
    assert.same({ { 4, 2, 60, true }, 8 }, { reading(5), book:get(5).close1 })
    assert.same({ nil, 0, 60, true }, reading(6))
    assert.same({ 10, nil, 0, false }, reading(7))
    assert.same({ nil, 2 }, { reading(8), book.ownCount })
  end)
end)

describe("in the game, the prices", function()
  local function withTables(mainAt, app)
    local own = PricesFile.source("Quillvane_Prices",
      { markets = { market({ { item = 5, price = 1 } }, { at = mainAt }) } })
    return Addon.login({ app = app, files = { ["Quillvane/Data/Prices.lua"] = own } })
  end

  it("come from the desktop app unless the addon's own table is newer", function()
    local app = { markets = { market({ { item = 5, price = 2 } }) } }
    for mainAt, expected in pairs({ [NOW] = { 2, 7 }, [NOW + 1] = { 1, 3 } }) do
      local game, ns = withTables(mainAt, app)
      local state = Desktop.watch(game):run(0.1)
      assert.same(expected, { ns.PriceOf(5, 0).price, state.tables })
      assert.same({ mainAt, NOW }, { state.mainAt, state.appAt })
    end
  end)

  it("survive a malformed file, which the strip and the status report", function()
    local game, ns = withTables(NOW - 7200, { markets = { 42 } })
    assert.same({ 1, 9 }, { ns.PriceOf(5).price, Desktop.watch(game):run(0.1).tables })
    Addon.assertContains(Addon.say(game, "/qvn"), [[
prices: Normal Alliance (ruleset normal, the default), from the addon's own table
the addon's own table: 1 items, 2 h ago
the desktop app's table: unreadable (bad market)
]])
  end)

  it("tell of their source and of pages left out", function()
    local damaged = market({ { item = 5 } })
    damaged.pages[1] = "?"
    local game = Addon.login({ app = { markets = { damaged }, server = "a|b:1", env = "de-v" } })
    assert.equal(1, #game:tooltip(5))
    Addon.assertContains(Addon.say(game, "/qvn status"), [[
the desktop app's table: 1 items, just now · data: ab:1 (dev)
1 pages of the table couldn't be read (left out)
]])
  end)

  it("follow the chosen ruleset, keep own scans across it, and keep it over a reload", function()
    local game, ns = Addon.login({ app = { ruleset = "rp" } })
    ns.PriceApplyScan({ { key = 5, price = 9, qty = 1 } }, NOW, true, "Alliance")
    Addon.assertContains(Addon.say(game, "/qvn ruleset"), "ruleset: rp (app); ")
    assert.equal("/qvn ruleset normal, pvp or rp", Addon.say(game, "/qvn ruleset hard"))
    assert.equal("showing PvP prices", Addon.say(game, "/qvn RuleSet  PVP "))
    assert.is_nil(ns.PriceOf(5))
    Addon.say(game, "/qvn ruleset rp")
    assert.equal(9, ns.PriceOf(5).price)
    Addon.say(game, "/qvn ruleset pvp")
    game:reload()
    assert.equal(2, Desktop.watch(game):run(0.1).ruleset)
  end)

  it("wait for a faction that is not known at login", function()
    local game, ns = Addon.login({ prepare = function(starting) starting.faction = nil end })
    assert.is_nil(ns.PriceMarket())
    game.faction = "Horde"
    game.ui:fire("PLAYER_ENTERING_WORLD", false, false)
    assert.equal("forever.normal.horde.us", ns.PriceMarket().id)
  end)
end)
