local Addon = require("tests.addon.support.addon")
local Desktop = require("tests.addon.support.desktop")
local Secret = require("sandbox.game.secret")

local contains = Addon.assertContains

describe("a browse", function()
  local game, ns, desktop

  local function browse(options, alter)
    options.app = options.app or {}
    options.app.settings = { scan = false }
    game, ns = Addon.login(options)
    if alter then alter(game.globals.C_AuctionHouse) end
    desktop = Desktop.watch(game)
    game:openHouse()
    game:browse()
  end

  local function status()
    return Addon.say(game, "/qvn status")
  end

  it("sends every name once a session, also those that had to be fetched", function()
    browse({ auctions = 2000 })
    local catalogue = desktop:receive()
    assert.same({ 4, 1, "1.60.1.70009" }, { catalogue.kind, catalogue.flags, catalogue.build })
    assert.equal(#game.house.goods, #catalogue.items)
    local names = table.concat(catalogue.items, "\n") .. "\n"
    local goods = game.house.goods
    for _, case in ipairs({ { goods[1], 0, 1 }, { goods[5], 9, 2 }, { goods[6], 65575, 4 } }) do
      local good, v, flags = unpack(case)
      contains(names,
        ("%d/%d q%d i%d f%d %s\n"):format(good.id, v, good.quality, good.icon, flags, good.name))
    end
    contains(status(), "catalogue: 250 names sent just now\nitem levels: 0 of 250 results differ")
    game:browse()
    assert.equal(0, desktop:run(0.5).transfer)
  end)

  it("leaves out secret pets, and names that do not come within five seconds", function()
    browse({}, function(house)
      local results, info = house.GetBrowseResults, house.GetItemKeyInfo
      function house.GetItemKeyInfo(key) return key.itemID ~= 2589 and info(key) or nil end
      function house.GetBrowseResults()
        for _, result in ipairs(results()) do
          local key = result.itemKey
          if key.battlePetSpeciesID ~= 0 then key.battlePetSpeciesID = Secret.new() end
          if key.itemID == 2589 then key.itemLevel = 99 end
        end
        return results()
      end
    end)
    desktop:run(5)
    contains(status(), "catalogue: reading the auction house's names")
    assert.equal(#game.house.goods - 2, #desktop:receive().items)
    contains(status(), "(1 keys had no info in time)\nitem levels: 1 of 10 results differ from "
      .. "their item's base level (e.g. item 2589: 99 vs 10)")
  end)

  it("leaves out goods whose suffix is secret, rather than name their plain item so", function()
    local equipment
    browse({}, function(house)
      local results = house.GetBrowseResults
      equipment = game.house.goods[2].id
      function house.GetBrowseResults()
        local offered = {}
        for _, result in ipairs(results()) do
          local key = result.itemKey
          -- Of the equipment, only the variants with a suffix are on offer.
          if key.itemID ~= equipment or key.itemSuffix ~= 0 then
            if key.itemSuffix ~= 0 then key.itemSuffix = Secret.new() end
            offered[#offered + 1] = result
          end
        end
        return offered
      end
    end)
    local items = desktop:receive().items
    assert.is_nil(("\n" .. table.concat(items, "\n")):find("\n" .. equipment .. "/", 1, true))
    assert.equal(#game.house.goods - 4, #items) -- all but the four variants of the equipment
  end)

  it("waits for the strip to be free, for five minutes at most", function()
    for busySeconds, outcome in pairs({ [290] = "11 names sent", [310] = "gave up" }) do
      browse({})
      ns.bulk:startStream(1, 1)
      game:run(busySeconds)
      assert.equal(1, ns.bulk.transfer)
      ns.bulk:stop()
      desktop:run(2)
      contains(status(), "catalogue: " .. outcome)
    end
  end)

  for form, app in pairs({ stream = {}, transfer = { strip = {} } }) do
    it("sends the names again after a book's " .. form .. " has replaced them", function()
      browse({ app = app, auctions = 600 }, function(house)
        function house.GetItemKeyInfo() return { itemName = ("n"):rep(255) } end
      end)
      desktop:await(function(state) return state.transfer ~= 0 end)
      Addon.say(game, "/qvn scan")
      assert.equal(600, desktop:receive().auctions)
      contains(status(), "catalogue: cut short")
      game:browse()
      assert.equal(4, desktop:receive().kind)
    end)
  end
end)
