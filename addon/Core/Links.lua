-- Reads what tells an item's variants apart out of its link. No game calls.

local _, ns = ...

local Links = { MAX_BONUS = 16 }
ns.Links = Links

-- Of a link's colon-separated fields, takes the item id (1), the classic suffix (7), the number of
-- bonus ids (13) and the rest. A scan parses every auction's link, and one match is far cheaper
-- than a split.
local TAKE, SKIP_FIVE = "([%d-]*):?", ("[%d-]*:?"):rep(5)
local LINK_PATTERN = "item:" .. TAKE .. SKIP_FIVE .. TAKE .. SKIP_FIVE .. TAKE .. "([%d:-]*)"

local function isSuffix(value)
  return value and value ~= 0 and value % 1 == 0 and value >= -32768 and value <= 32767
end

--- The number in a field (nil for no field) when it is above 0, else nil.
local function positive(field)
  local number = field and tonumber(field)
  return number and number > 0 and number or nil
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

--- The first suffix that the first `count` fields of `list` give, and how many of them hold an id.
local function readBonuses(list, count)
  local suffix, bonuses = nil, 0
  for field in list:gmatch("([^:]*):?") do
    local listId = tonumber(field)
    if listId then
      bonuses = bonuses + 1
      if not isSuffix(suffix) then suffix = Links.bonusSuffix(listId) end
    end
    count = count - 1
    if count == 0 then break end
  end
  return suffix, bonuses
end

--- Returns the item id, the suffix (0 for none), its source ("bonus", "classic" or nil) and the
--- number of bonus ids read; nil when `link` is not an item link.
function Links.parse(link)
  if type(link) ~= "string" then return nil end
  local id, classic, count, rest = link:match(LINK_PATTERN)
  id = positive(id)
  if not id then return nil end
  classic, count = tonumber(classic), positive(count)

  local suffix, bonuses = nil, 0
  if count then suffix, bonuses = readBonuses(rest, math.min(count, Links.MAX_BONUS)) end
  if isSuffix(suffix) then return id, suffix, "bonus", bonuses end
  if isSuffix(classic) then return id, classic, "classic", bonuses end
  return id, 0, nil, bonuses
end

--- The species in a battle pet's link, or nil.
function Links.petSpecies(link)
  return type(link) == "string" and positive(link:match("battlepet:(%d+)")) or nil
end
