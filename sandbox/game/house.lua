-- The stock of an auction house. The same seed always gives the same goods and auctions.
--
-- A good is { id, suffix, species, name, link, kind, quality, icon, level, worth }; its suffix and
-- its species are 0 when it has none. An auction is { good, count, buyout, minBid, minIncrement,
-- bid, timeLeft }; its amounts are in copper for the whole stack, and 0 when there is none.

local House = {}

local AUCTIONS_PER_GOOD = 8
local FIRST_ITEM_ID, PET_CAGE_ID = 2589, 82800
local STACKS = { 1, 1, 5, 10, 20, 20 }
local ADJECTIVES = { "Coarse", "Gleaming", "Heavy", "Mottled", "Runed", "Flambéed", "Jägers" }
local NOUNS = {
  commodity = { "Cloth", "Ore", "Leaf", "Hide", "Potion" },
  equipment = { "Blade", "Helm", "Boots", "Ring" },
  pet = { "Whelp", "Kitten", "Owl" },
}

-- A link tells a suffix by a bonus list, or the old way by a field of its own.
local EQUIPMENT_VARIANTS = {
  { suffix = 0, title = "", bonuses = { 6652 } },
  { suffix = 14296, title = " of the Bear", bonuses = { 6652, 12688 } },
  { suffix = 14328, title = " of the Owl", bonuses = { 12749 } },
  { suffix = -5, title = " of the Monkey", bonuses = {}, classic = true },
}

--- Returns `draw(n)`, which gives 1 to n. Unlike math.random, it is the same on any machine.
local function newRandom(seed)
  local state = seed % 2147483646 + 1
  return function(n)
    state = state * 48271 % 2147483647
    return state % n + 1
  end
end

function House.levelOf(id)
  return id % 60 + 1
end

local function itemLink(id, name, variant)
  local bonuses = variant and variant.bonuses or {}
  return ("|cffffffff|Hitem:%d::::::%s::60::::%s:%s|h[%s]|h|r"):format(id,
    variant and variant.classic and variant.suffix or "",
    #bonuses > 0 and #bonuses or "", table.concat(bonuses, ":"), name)
end

local function newGood(draw, kind, id, variant)
  local name = ("%s %s"):format(ADJECTIVES[draw(#ADJECTIVES)], NOUNS[kind][draw(#NOUNS[kind])])
    .. (variant and variant.title or "")
  return {
    id = id, suffix = variant and variant.suffix or 0, species = 0, kind = kind, name = name,
    link = itemLink(id, name, variant), quality = draw(4), icon = 130000 + draw(9000),
    level = House.levelOf(id), worth = draw(90) * 10 ^ draw(4),
  }
end

local function newPet(draw, species)
  local pet = newGood(draw, "pet", PET_CAGE_ID)
  pet.species = species
  pet.link = ("|cff0070dd|Hbattlepet:%d:1:3:150:10:10:0|h[%s]|h|r"):format(species, pet.name)
  return pet
end

--- Of every eight items, one is a pet, one is equipment in all its variants and the rest stack.
local function newGoods(draw, wanted)
  local goods, id, serial = {}, FIRST_ITEM_ID, 0
  while #goods < wanted or serial < 8 do
    serial = serial + 1
    if serial % 8 == 3 then
      goods[#goods + 1] = newPet(draw, 36 + serial)
    elseif serial % 8 == 2 then
      for _, variant in ipairs(EQUIPMENT_VARIANTS) do
        goods[#goods + 1] = newGood(draw, "equipment", id, variant)
      end
    else
      goods[#goods + 1] = newGood(draw, "commodity", id)
    end
    id = id + draw(9)
    if id == PET_CAGE_ID then id = id + 1 end
  end
  return goods
end

local function newAuction(draw, good)
  local count = good.kind == "commodity" and STACKS[draw(#STACKS)] or 1
  local price = math.floor(good.worth * count * (0.9 + draw(6) / 10))
  local auction = {
    good = good, count = count, buyout = price, minBid = 0, minIncrement = 0, bid = 0,
    timeLeft = draw(4) - 1,
  }
  if good.kind ~= "commodity" then
    auction.minBid = math.floor(price / 2)
    if draw(4) == 1 then auction.bid, auction.minIncrement = auction.minBid, draw(100) end
    if draw(10) == 1 then auction.buyout = 0 end
  end
  return auction
end

--- { goods, auctions } with `count` auctions. Every good is on offer when the count allows.
function House.generate(seed, count)
  local draw = newRandom(seed)
  local goods, auctions = newGoods(draw, count / AUCTIONS_PER_GOOD), {}
  for i = 1, count do auctions[i] = newAuction(draw, goods[i] or goods[draw(#goods)]) end
  return { goods = goods, auctions = auctions }
end

--- What is on offer: { good, auctions, quantity, lowest } for each good, in the goods' order.
--- `lowest` is the lowest buyout of one item, and 0 when none can be bought out.
function House.offers(house)
  local byGood, offers = {}, {}
  for _, auction in ipairs(house.auctions) do
    local good, unit = auction.good, math.floor(auction.buyout / auction.count)
    local offer = byGood[good] or { good = good, auctions = 0, quantity = 0, lowest = 0 }
    offer.auctions, offer.quantity = offer.auctions + 1, offer.quantity + auction.count
    if unit > 0 and (offer.lowest == 0 or unit < offer.lowest) then offer.lowest = unit end
    byGood[good] = offer
  end
  for _, good in ipairs(house.goods) do offers[#offers + 1] = byGood[good] end
  return offers
end

--- The good with this item id and suffix. Items that the house never stocks exist all the same.
function House.goodOf(house, id, suffix)
  for _, good in ipairs(house.goods) do
    if good.id == id and good.suffix == suffix and good.kind ~= "pet" then return good end
  end
  local variant = suffix ~= 0 and { suffix = suffix, title = "", classic = true } or nil
  return newGood(newRandom(id), variant and "equipment" or "commodity", id, variant)
end

return House
