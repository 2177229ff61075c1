-- C_AuctionHouse: the auction house as an addon sees it, with the server's delays and throttle.

local House = require("sandbox.game.house")
local Secret = require("sandbox.game.secret")

local REPLY_SECONDS = 0.25
local REPLICATE_THROTTLE_SECONDS = 900
local UNCACHED_EVERY = 10 -- one in so many goods has to be fetched before it has a name

local AuctionApi = {}

--- Sends a request to the server, which answers only at an open auction house, and not when busy.
local function request(game, answer)
  if game.busy then return game.ui:fire("AUCTION_HOUSE_THROTTLED_MESSAGE_DROPPED") end
  game:after(REPLY_SECONDS, function()
    if game.houseOpen then answer() end
  end)
end

local function addReplicate(api, game)
  local rows, player = {}, Secret.new()

  function api.ReplicateItems()
    request(game, function()
      -- A request that comes too soon is met with silence.
      if game.replicatedAt and game.clock - game.replicatedAt < REPLICATE_THROTTLE_SECONDS then
        return
      end
      game.replicatedAt, rows = game.clock, game.house.auctions
      game.ui:fire("REPLICATE_ITEM_LIST_UPDATE")
    end)
  end

  function api.GetNumReplicateItems() return #rows end
  function api.GetReplicateItemLink(index) return rows[index + 1].good.link end
  function api.GetReplicateItemTimeLeft(index) return rows[index + 1].timeLeft end

  function api.GetReplicateItemBattlePetInfo(index)
    local species = rows[index + 1].good.species
    if species == 0 then return nil end
    return 7000 + species, 5000 + species -- creature and display ids: the species is not told here
  end

  function api.GetReplicateItemInfo(index)
    local auction = rows[index + 1]
    local good = auction.good
    return good.name, good.icon, auction.count, good.quality, true, good.level, "REQ_LEVEL_ABBR",
      auction.minBid, auction.minIncrement, auction.buyout, auction.bid,
      player, player, player, player, 0, good.id, true
  end
end

local function addBrowse(api, game)
  local results, goodOfKey, uncached = {}, setmetatable({}, { __mode = "k" }), {}

  local function resultOf(offer)
    local good = offer.good
    local itemKey = {
      itemID = good.id, itemLevel = good.level, itemSuffix = good.suffix,
      battlePetSpeciesID = good.species,
    }
    goodOfKey[itemKey] = good
    return { itemKey = itemKey, totalQuantity = offer.quantity, minPrice = offer.lowest }
  end

  local function search(offers)
    request(game, function()
      results = {}
      for i, offer in ipairs(offers) do
        results[i] = resultOf(offer)
        if uncached[offer.good] == nil then uncached[offer.good] = i % UNCACHED_EVERY == 0 end
      end
      game.ui:fire("AUCTION_HOUSE_BROWSE_RESULTS_UPDATED")
    end)
  end

  function api.SendBrowseQuery() search(House.offers(game.house)) end
  function api.SearchForItemKeys() search({}) end
  function api.GetBrowseResults() return results end

  -- This player has no favourites, and the client knows that without asking the server.
  function api.SearchForFavorites()
    results = {}
    game.ui:fire("AUCTION_HOUSE_BROWSE_RESULTS_UPDATED")
  end

  function api.GetItemKeyInfo(itemKey)
    local good = goodOfKey[itemKey]
    if uncached[good] then
      game:after(REPLY_SECONDS, function()
        uncached[good] = false
        game.ui:fire("ITEM_KEY_ITEM_INFO_RECEIVED", good.id)
      end)
      return nil
    end
    return good and {
      itemName = good.name, quality = good.quality, iconFileID = good.icon,
      isCommodity = good.kind == "commodity", isEquipment = good.kind == "equipment",
      isPet = good.kind == "pet",
    }
  end
end

--- The table for one session of `game`.
function AuctionApi.new(game)
  local api = { IsThrottledMessageSystemReady = function() return not game.busy end }
  addReplicate(api, game)
  addBrowse(api, game)
  return api
end

return AuctionApi
