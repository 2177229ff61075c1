-- Reads what tells an item's variants apart out of its link. No game calls.

local _, ns = ...

local isWhole = ns.Strip.isWhole

local Links = { MAX_BONUS = 16 }
ns.Links = Links

-- Positions among the colon-separated fields of an item link.
local ITEM_FIELD, CLASSIC_SUFFIX_FIELD, BONUS_COUNT_FIELD = 1, 7, 13

local function isSuffix(value)
  return isWhole(value, -32768, 32767) and value ~= 0
end

local function lookupOf(data)
  local flat = data.bonusSuffix
  if type(flat) ~= "table" then return data end
  local lookup = {}
  for i = 1, #flat - 1, 2 do lookup[flat[i]] = flat[i + 1] end
  return lookup
end

local lookup, lookupSource

--- The suffix that a bonus list gives, or nil. `data` (by default `ns.Suffixes`) maps list ids to
--- suffixes, or holds them as flat pairs in its field `bonusSuffix`.
function Links.bonusSuffix(listId, data)
  data = data or ns.Suffixes
  if type(data) ~= "table" then return nil end
  if data ~= lookupSource then lookup, lookupSource = lookupOf(data), data end
  local suffix = lookup[listId]
  return type(suffix) == "number" and suffix or nil
end

-- A scan parses a link for every auction, so all of them share one list.
local fields = {}

--- Fills `fields` from a link's body as far as its bonus ids go; returns how many it filled.
local function readFields(body)
  local count, wanted = 0, BONUS_COUNT_FIELD
  for text in body:gmatch("([^:]*):?") do
    count = count + 1
    fields[count] = text ~= "" and tonumber(text)
    if count == BONUS_COUNT_FIELD and isWhole(fields[count], 1) then
      wanted = wanted + math.min(fields[count], Links.MAX_BONUS)
    end
    if count == wanted then break end
  end
  return count
end

--- Returns the item id, the suffix (0 for none), its source ("bonus", "classic" or nil) and the
--- number of bonus ids read; nil when `link` is not an item link.
function Links.parse(link)
  local body = type(link) == "string" and link:match("item:([%d:-]+)")
  if not body then return nil end
  local count = readFields(body)
  local id = fields[ITEM_FIELD]
  if not isWhole(id, 1) then return nil end

  local suffix, bonuses = nil, 0
  for i = BONUS_COUNT_FIELD + 1, count do
    if fields[i] then
      bonuses = bonuses + 1
      if not isSuffix(suffix) then suffix = Links.bonusSuffix(fields[i]) end
    end
  end
  if isSuffix(suffix) then return id, suffix, "bonus", bonuses end

  local classic = count >= CLASSIC_SUFFIX_FIELD and fields[CLASSIC_SUFFIX_FIELD]
  if isSuffix(classic) then return id, classic, "classic", bonuses end
  return id, 0, nil, bonuses
end

--- The species in a battle pet's link, or nil.
function Links.petSpecies(link)
  local species = type(link) == "string" and tonumber(link:match("battlepet:(%d+)") or "")
  return isWhole(species, 1) and species or nil
end
