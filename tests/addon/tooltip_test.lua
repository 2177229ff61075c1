local Addon = require("tests.addon.support.addon")
local PricesFile = require("tests.addon.support.prices_file")
local Scene = require("sandbox.game.scene")

local Tip = Addon.core().Tip

describe("a tooltip's wording", function()
  it("names amounts and changes", function()
    assert.same({ "0c", "1g 5c", "900719925474g 9s 91c" },
      { Tip.coins(0), Tip.coins(10005), Tip.coins(2 ^ 53 - 1) })
    assert.same({ "99c", "1s", "1g" }, { Tip.short(99), Tip.short(199), Tip.short(12345) })
    assert.same({ "1 d +5%", Tip.GREEN }, { Tip.change(10500, 10000, "1 d") })
    assert.same({ "1 d steady", Tip.GREY }, { Tip.change(10300, 10000, "1 d") })
    assert.same({ "7 d -4%", Tip.RED }, { Tip.change(9650, 10000, "7 d") })
    assert.is_nil(Tip.change(5, 0, "1 d"))
  end)

  it("draws equal values at half height, and nothing without room or values", function()
    assert.same({ { x = 0, w = 9, h = 9, last = false }, { x = 11, w = 9, h = 9, last = true } },
      (Tip.spark({ 5, 5 }, 20, 18)))
    assert.is_nil(Tip.spark({ 5 }, 0, 18) or Tip.spark({ false }, 20, 18))
  end)
end)

describe("an item's tooltip", function()
  local game

  local function login(prepare)
    game = Addon.login({ prepare = prepare, app = { markets = { PricesFile.market({
      {
        item = 5, price = 15000, qty = 2 ^ 32, age = 5, close1 = 10000, close7 = 20000,
        low7 = 10000, high7 = 20000, points = { 0, 500, 1000 },
      },
      { item = 6, v = 9, price = 70 }, { item = 6, v = 14, price = 50 }, { item = 7 },
    }) } } })
  end

  --- The lines below the item's name, with "~" for a blank one.
  local function text(...)
    local lines = game:tooltip(...)
    game:run(0.1)
    assert.same({}, game.errors)
    for i, line in ipairs(lines) do
      lines[i] = line.left:gsub("^ $", "~") .. (line.right ~= "" and " | " .. line.right or "")
    end
    return table.concat(lines, "\n", 2)
  end

  --- The rectangles over the tooltip as "x width height red", with x from the tooltip's left edge.
  local function graphs()
    local found, left = {}, nil
    for _, shape in ipairs(Scene.shapes(game.ui)) do
      if not shape.text and shape.y > 100 then
        local place = left and ("%d %d %d"):format(shape.x - left, shape.width, shape.height)
        found[#found + 1], left = place and place .. " " .. shape.r, left or shape.x
      end
    end
    table.sort(found)
    return found
  end

  before_each(function() login() end)

  it("shows the price, the week, the stack's worth and, with Shift, the closes", function()
    game.shift = true
    assert.equal([[
~
Auction house | 5 min ago
Lowest 1g 50s · 4294967296 listed | 1 d +50%
7 d low 1g · high 2g | 7 d -25%
~
~
~
x 3: 4g 50s
yesterday's close 1g · 7 d ago 2g]], text(5, nil, { stack = 3 }))
  end)

  it("tells variants apart by their link, and sums them up without one", function()
    local head = "~\nAuction house | just now\n"
    assert.equal(head .. "Lowest 70c", text(6, -5))
    assert.equal(head .. "Lowest 50c\nx 2: 1s", text(6, 7, { stack = 2 }))
    assert.equal(head .. "2 variants from 50c", text(6, nil, { bare = true }))
    assert.equal(head .. "None listed", text(7, nil, { stack = 2 }))
  end)

  it("is left alone without prices, and as a comparison", function()
    assert.same({ "", "" }, { text(8), text(5, nil, { comparison = true }) })
  end)

  it("lays its graphs over the blank lines, and reuses them for the next item", function()
    text(5)
    -- The divider, the range's track and tick, and two bars of which the last is golden.
    assert.same({ "10 266 1 102", "10 266 4 255", "142 2 8 255", "158 72 18 255", "84 72 2 140" },
      graphs())
    local frames = #game.ui.frames
    text(7)
    assert.same({ 1, 0 }, { #graphs(), game.tooltips.main.minimumWidth })
    game.tooltips:hide()
    text(5)
    assert.same({ 5, frames }, { #graphs(), #game.ui.frames })
  end)

  it("uses the game's coins, and keeps its text when the graphs fail", function()
    login(function(starting)
      starting.globals.GetCoinTextureString = function(copper) return "<" .. copper .. ">" end
      starting.globals.GameTooltip.HookScript = function() error("forbidden", 0) end
    end)
    Addon.assertContains(text(5), "7 d low <10000> · high <20000>")
    assert.same({}, graphs())
    Addon.assertContains(Addon.say(game, "/qvn"), "error in HookScript: forbidden")
  end)
end)
