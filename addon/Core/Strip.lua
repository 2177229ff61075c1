-- The sending end of strip-v1 (docs/strip-v1.md): the frames that the strip shows, the sender that
-- cuts a transfer into them, and the records that transfers carry. No game calls.
--
-- The game's Lua has no integers and no bit operations. Everything here is arithmetic on doubles,
-- which is exact as long as no value passes 2^53.

local _, ns = ...

local floor, ceil, min = math.floor, math.ceil, math.min
local byte, char, sub = string.byte, string.char, string.sub
local concat, sort = table.concat, table.sort

local Strip = {
  -- The main strip.
  TOTAL_CELLS = 28,
  FIXED_CELLS = 8,
  FIXED = {
    { 0x00, 0x00, 0x00 }, { 0xFF, 0xFF, 0xFF }, { 0x00, 0x00, 0x00 }, { 0xFF, 0xFF, 0xFF },
    { 0x40, 0x40, 0x40 }, { 0x80, 0x80, 0x80 }, { 0xC0, 0xC0, 0xC0 }, { 0xFF, 0x80, 0x00 },
  },
  MAGIC = 0x46,
  VERSION = 1,
  HEADER_LEN = 6,
  PAYLOAD_LEN = 52,
  STREAM_LEN = 60,

  -- The codes and bits of its payload.
  FACTIONS = { Alliance = 1, Horde = 2 },
  RULESETS = { normal = 1, pvp = 2, rp = 3 },
  TABLES = { main = 1, app = 2, appInUse = 4, appInvalid = 8, mainInvalid = 16 },
  FLAGS = {
    standingDown = 0x001, ahOpen = 0x002, inCombat = 0x004, scanOn = 0x008, bookOn = 0x010,
    liveOn = 0x020, throttled = 0x040, missingApi = 0x080, errors = 0x100, appLoaded = 0x200,
  },
  PHASE = { idle = 0, browse = 1, wait = 2, read = 3, pack = 4 },
  RESULT = {
    none = 0, complete = 1, closed = 2, searched = 3, timeout = 4, throttled = 5, failed = 6,
    empty = 7, error = 8, replicateThrottled = 9,
  },

  -- The bulk strip.
  BULK_ROWS = 4,
  BULK_COLS = 128,
  BULK_CELLS = 512,
  BULK_MAGIC = 0xB5,
  BULK_VERSION = 1,
  BULK_FRAME = 1536,
  BULK_HEADER = 16,
  BULK_DATA = 1516,
  BULK_MAX_CHUNKS = 65535,
  BULK_PASSES = 2,
  MAX_TRANSFER_ID = 65535,
  STREAM_SLICE = 1506,
  STREAM_MAX = 4096,

  -- The records.
  KIND = { scan = 2, book = 3, catalogue = 4, bookWithBids = 5, stream = 6, streamedBook = 7 },
  KEY_BASE = 2 ^ 31,
  MAX_ITEM = 2 ^ 31 - 1,
  PET_V = 65536,
  MAX_V = 2 ^ 22 - 1,
  MAX_PRICE = 2 ^ 48 - 1,
  MAX_QTY = 2 ^ 31 - 1,
  MAX_STACK = 2 ^ 31 - 1,
  MAX_BID_ROWS = 200000,
  CAT_COMMODITY = 1,
  CAT_EQUIPMENT = 2,
  CAT_PET = 4,
}
ns.Strip = Strip

local KIND = Strip.KIND
local U8, U16, U32 = 0xFF, 0xFFFF, 0xFFFFFFFF

----------------------------------------------------------------------------------------------------
-- Numbers

--- Whether `value` is a whole number from `lo` to `hi` (no upper bound without `hi`).
function Strip.isWhole(value, lo, hi)
  return type(value) == "number" and value % 1 == 0 and value >= lo and value <= (hi or value)
end
local isWhole = Strip.isWhole

--- `value` as a whole number from 0 to `hi`. What is not a number becomes 0.
function Strip.clamp(value, hi)
  if type(value) ~= "number" or value ~= value or value < 0 then return 0 end
  return value > hi and hi or floor(value)
end
local clamp = Strip.clamp

--- The shortest unsigned LEB128 of a whole number.
local function leb128(value)
  if value < 0x80 then return char(value) end
  local low = value % 0x80
  local rest = (value - low) / 0x80
  if rest < 0x80 then return char(0x80 + low, rest) end
  local middle = rest % 0x80
  return char(0x80 + low, 0x80 + middle) .. leb128((rest - middle) / 0x80)
end
Strip.leb128 = leb128

local function u16(value)
  return char(value % 256, floor(value / 256))
end

local function u32(value)
  value = clamp(value, U32)
  return u16(value % 65536) .. u16(floor(value / 65536))
end

--- Writes `value` little-endian into the byte array from `index` on; returns the next index.
local function put(out, index, size, value)
  for i = index, index + size - 1 do
    local low = value % 256
    out[i] = low
    value = (value - low) / 256
  end
  return index + size
end

----------------------------------------------------------------------------------------------------
-- Checksums

local NIBBLE_XOR = {} -- [16 * a + b]
for a = 0, 15 do
  for b = 0, 15 do
    local result = 0
    for bit = 0, 3 do
      result = result + (floor(a / 2 ^ bit) + floor(b / 2 ^ bit)) % 2 * 2 ^ bit
    end
    NIBBLE_XOR[16 * a + b] = result
  end
end

local function xor8(a, b)
  local lowA, lowB = a % 16, b % 16
  return 16 * NIBBLE_XOR[a - lowA + (b - lowB) / 16] + NIBBLE_XOR[16 * lowA + lowB]
end

local function xor16(a, b)
  local lowA, lowB = a % 256, b % 256
  return 256 * xor8((a - lowA) / 256, (b - lowB) / 256) + xor8(lowA, lowB)
end

local CRC_POLYNOMIAL = 0x1021
local CRC_TABLE = {}
for value = 0, 255 do
  local crc = value * 256
  for _ = 1, 8 do
    crc = crc >= 0x8000 and xor16(crc * 2 % 0x10000, CRC_POLYNOMIAL) or crc * 2
  end
  CRC_TABLE[value] = crc
end

--- CRC-16/CCITT-FALSE of `buf[first..last]`, an array of bytes.
function Strip.crc16(buf, first, last)
  local crc = 0xFFFF
  for i = first, last do
    crc = xor16(crc % 256 * 256, CRC_TABLE[xor8(floor(crc / 256), buf[i])])
  end
  return crc
end

local ADLER_MODULUS = 65521

--- Adler-32 of a string, continued from the sum `previous` when that is given.
function Strip.adler32(s, previous)
  previous = previous or 1
  local a, b = previous % 65536, floor(previous / 65536)
  local tail = #s - #s % 8 + 1
  -- Eight bytes a call, because the call costs more than the sums.
  for i = 1, tail - 1, 8 do
    local b1, b2, b3, b4, b5, b6, b7, b8 = byte(s, i, i + 7)
    b = (b + 8 * (a + b1) + 7 * b2 + 6 * b3 + 5 * b4 + 4 * b5 + 3 * b6 + 2 * b7 + b8)
      % ADLER_MODULUS
    a = (a + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8) % ADLER_MODULUS
  end
  for i = tail, #s do
    a = (a + byte(s, i)) % ADLER_MODULUS
    b = (b + a) % ADLER_MODULUS
  end
  return b * 65536 + a
end

--- Adler-32 of the first bytes of an array. A frame is too short to need reducing on the way.
local function adler32OfArray(buf, length)
  local a, b = 1, 0
  for i = 1, length do
    a = a + buf[i]
    b = b + a
  end
  return b % ADLER_MODULUS * 65536 + a % ADLER_MODULUS
end

----------------------------------------------------------------------------------------------------
-- Main frames

local function field(name, size, largest)
  return { name = name, size = size, largest = largest }
end

local PAYLOAD_FIELDS = {
  field("addonBuild", 2, U16),
  field("tick", 1, U8),
  field("faction", 1, 2),
  field("ruleset", 1, 3),
  field("tables", 1, 0x1F),
  field("flags", 2, 0x3FF),
  field("serverTime", 4, U32),
  field("mainAt", 4, U32),
  field("appAt", 4, U32),
  field("lastScanAt", 4, U32),
  field("lastBookAt", 4, U32),
  field("phase", 1, 4),
  field("lastResult", 1, 9),
  field("progress", 4, U32),
  field("total", 4, U32),
  field("lastItems", 2, U16),
  field("backoff", 2, U16),
  field("transfer", 2, U16),
  field("sent", 2, U16),
  field("chunks", 2, U16),
  field("passes", 1, U8),
  field("stale", 1, U8),
  field("reserved", 2, 0),
}

--- Writes the 60 bytes of a main frame for the payload table `w` into `out`, and returns it.
--- Never fails: a missing field is 0 and a value out of range is clamped.
function Strip.encodeFrame(seq, hdrFlags, w, out)
  out = out or {}
  out[1], out[2], out[3], out[4] = Strip.MAGIC, Strip.VERSION, clamp(seq, U8), clamp(hdrFlags, U8)
  local index = put(out, 5, 2, Strip.PAYLOAD_LEN)
  for i = 1, #PAYLOAD_FIELDS do
    local f = PAYLOAD_FIELDS[i]
    index = put(out, index, f.size, clamp(w[f.name], f.largest))
  end
  put(out, index, 2, Strip.crc16(out, 1, index - 1))
  return out
end

local Encoder = {}
Encoder.__index = Encoder

function Strip.newEncoder()
  return setmetatable({ seq = 0, out = {}, previous = {}, started = false }, Encoder)
end

--- Copies the payload bytes of `frame` into `copy`, and tells whether any of them was new.
local function rememberPayload(frame, copy)
  local changed = false
  for i = 1, Strip.PAYLOAD_LEN do
    local value = frame[Strip.HEADER_LEN + i]
    if copy[i] ~= value then copy[i], changed = value, true end
  end
  return changed
end

--- Returns whether the payload differs from the last one, and the frame (a reused array).
--- Every changed frame after the first takes the next sequence number.
function Encoder:update(w)
  local frame = Strip.encodeFrame(self.seq, 0, w, self.out)
  if not rememberPayload(frame, self.previous) then return false, frame end
  if self.started then
    self.seq = (self.seq + 1) % 256
    Strip.encodeFrame(self.seq, 0, w, frame)
  end
  self.started = true
  return true, frame
end

----------------------------------------------------------------------------------------------------
-- Bulk frames

--- The number of chunks of a transfer; nil when it is empty or too long to send.
local function chunkCount(bytes)
  local count = ceil(#bytes / Strip.BULK_DATA)
  return isWhole(count, 1, Strip.BULK_MAX_CHUNKS) and count or nil
end

--- Builds chunk `index` (from 0) of a transfer as an array of 1536 bytes, in `out` when given.
--- `sum` is the Adler-32 of the whole transfer and `count` its number of chunks.
function Strip.bulkFrame(transfer, bytes, sum, count, index, out)
  out = out or {}
  out[1], out[2] = Strip.BULK_MAGIC, Strip.BULK_VERSION
  put(out, 3, 2, transfer)
  put(out, 5, 2, index)
  put(out, 7, 2, count)
  put(out, 9, 4, #bytes)
  put(out, 13, 4, sum)
  local header, size = Strip.BULK_HEADER, Strip.BULK_DATA
  for i = 1, size do
    out[header + i] = byte(bytes, index * size + i) or 0
  end
  put(out, header + size + 1, 4, adler32OfArray(out, header + size))
  return out
end

--- Every frame of a transfer as a string, chunk 0 first; none when it cannot be sent.
function Strip.bulkFrames(transfer, bytes)
  local frames, frame = {}, {}
  local count, sum = chunkCount(bytes) or 0, Strip.adler32(bytes)
  for index = 0, count - 1 do
    frames[index + 1] = char(unpack(Strip.bulkFrame(transfer, bytes, sum, count, index, frame)))
  end
  return frames
end

----------------------------------------------------------------------------------------------------
-- The bulk sender: one transfer or one stream at a time, one frame per strip update. Nothing comes
-- back from the desktop, so everything is shown twice over in case a frame is missed.

local FRAGMENT, MANIFEST, ABORT = 0, 1, 2
local MANIFEST_REPEATS, ABORT_REPEATS = 3, 3

local Sender = {}
Sender.__index = Sender

function Strip.newBulkSender()
  return setmetatable({ length = 0, done = true, abortsLeft = 0, frame = {}, report = {} }, Sender)
end

local function begin(sender, transfer, chunks, passes)
  sender:cancelStream()
  sender.transfer, sender.chunks, sender.passes = transfer, chunks, passes
  sender.pass, sender.index, sender.sent, sender.done = 1, 0, 0, false
end

local function finish(sender)
  sender.done, sender.bytes, sender.stream = true, nil, nil
end

--- Counts one frame as painted and moves on to the next chunk or pass.
local function advance(sender)
  sender.sent, sender.index = sender.sent + 1, sender.index + 1
  if sender.index < sender.chunks then return end
  if sender.pass < sender.passes then
    sender.pass, sender.index = sender.pass + 1, 0
  else
    finish(sender)
  end
end

local function streamMessage(sender, subKind, body)
  return char(KIND.stream) .. u16(sender.transfer) .. u32(sender.stream.at) .. char(subKind) .. body
end

local function oneChunkFrame(sender, transfer, bytes)
  return Strip.bulkFrame(transfer, bytes, Strip.adler32(bytes), 1, 0, sender.frame)
end

--- Starts a transfer in place of whatever is being sent. False when it is empty or too long.
--- A caller that has the bytes' Adler-32 already may give it as `sum`.
function Sender:start(transfer, bytes, passes, sum)
  local count = chunkCount(bytes)
  if not count then return false end
  begin(self, transfer, count, passes or Strip.BULK_PASSES)
  self.bytes, self.length, self.sum, self.sealed = bytes, #bytes, sum or Strip.adler32(bytes), true
  return true
end

--- Opens a stream for the book of time `at`, in place of whatever is being sent.
function Sender:startStream(transfer, at)
  begin(self, transfer, MANIFEST_REPEATS, Strip.BULK_PASSES)
  self.bytes, self.length, self.sum, self.sealed = nil, 0, 1, false
  self.stream = { at = at, fragments = {}, tail = "" }
end

function Sender:addFragment(data)
  local fragments = self.stream.fragments
  if #fragments >= Strip.STREAM_MAX then error("book stream exceeds fragment limit", 0) end
  fragments[#fragments + 1] = streamMessage(self, FRAGMENT, u16(#fragments) .. data)
  self.chunks = #fragments + MANIFEST_REPEATS
end

--- Adds packed bytes to the open stream. Raises an error when there is none or it is full.
function Sender:appendStream(bytes)
  local stream, slice = self.stream, Strip.STREAM_SLICE
  if not stream or self.sealed then error("book stream is not open", 0) end
  if self.length + #bytes > Strip.STREAM_MAX * slice then
    error("book stream exceeds byte limit", 0)
  end
  self.length, self.sum = self.length + #bytes, Strip.adler32(bytes, self.sum)
  local pending = stream.tail .. bytes
  local whole = #pending - #pending % slice
  for first = 1, whole, slice do
    self:addFragment(sub(pending, first, first + slice - 1))
  end
  stream.tail = sub(pending, whole + 1)
end

--- Ends the open stream with its manifest. False when none is open or nothing was appended.
function Sender:sealStream()
  local stream = self.stream
  if not stream or self.sealed or self.length == 0 then return false end
  if stream.tail ~= "" then self:addFragment(stream.tail) end
  stream.manifest = streamMessage(self, MANIFEST,
    u16(#stream.fragments) .. u32(self.length) .. u32(self.sum) .. char(KIND.streamedBook))
  self.sealed = true
  return true
end

--- Gives up the stream being sent, if any, and has the next frames tell the desktop so.
function Sender:cancelStream()
  if not self.stream then return end
  self.abort, self.abortId = streamMessage(self, ABORT, ""), self.transfer
  self.abortsLeft = ABORT_REPEATS
  finish(self)
end

function Sender:stop()
  self:cancelStream()
  finish(self)
  self.transfer = nil
end

--- What frame `index` of a pass shows: a fragment's number, or `count` for the manifest. The second
--- pass spreads its manifests over start, middle and end, so one lost stretch cannot take all.
local function streamSlot(pass, index, count)
  if pass == 1 then return min(index, count) end
  local middle = floor(count / 2) + 1
  if index == 0 or index == middle then return count end
  return index < middle and index - 1 or index - 2
end

--- The stream's next frame; nil while the sender has caught up with the packing.
function Sender:nextStream()
  local stream = self.stream
  local slot = streamSlot(self.pass, self.index, #stream.fragments)
  local message = stream.fragments[slot + 1] or stream.manifest
  if not message then return nil end
  local frame = oneChunkFrame(self, (self.transfer - 1 + slot) % Strip.MAX_TRANSFER_ID + 1, message)
  advance(self)
  return frame
end

--- The next frame to paint (a reused array of 1536 bytes), or nil when there is none.
function Sender:next()
  if self.abortsLeft > 0 then
    self.abortsLeft = self.abortsLeft - 1
    return oneChunkFrame(self, self.abortId, self.abort)
  end
  if self.done then return nil end
  if self.stream then return self:nextStream() end
  Strip.bulkFrame(self.transfer, self.bytes, self.sum, self.chunks, self.index, self.frame)
  advance(self)
  return self.frame
end

function Sender:active()
  return not self.done or self.abortsLeft > 0
end

--- The state of the latest transfer (a reused table); nil before the first and after `stop`.
function Sender:progress()
  if not self.transfer then return nil end
  local report = self.report
  report.transfer, report.chunks, report.sent = self.transfer, self.chunks, self.sent
  report.pass, report.passes = self.pass, self.passes
  report.done, report.sealed = self.done, self.sealed
  return report
end

----------------------------------------------------------------------------------------------------
-- Item keys: item id + 2^31 * v, where the variant v tells a suffix or a battle pet's species

function Strip.zigzag(suffix)
  if not isWhole(suffix, -32768, 32767) then return 0 end
  return suffix >= 0 and 2 * suffix or -2 * suffix - 1
end

--- The variant of a battle pet when `species` names one, else that of the suffix.
function Strip.vOf(suffix, species)
  if isWhole(species, 1) then return min(Strip.PET_V + species, Strip.MAX_V) end
  return Strip.zigzag(suffix)
end

function Strip.keyOf(id, v)
  return id + Strip.KEY_BASE * v
end

--- The species to report for a battle pet that cannot be told apart. Records leave such pets out.
Strip.UNKNOWN_SPECIES = -1

local function isUnknownPet(species)
  return type(species) == "number" and species < 0
end

--- A number that orders keys by item first and variant second, as the wire does.
local function rankOf(id, v)
  return id * (Strip.MAX_V + 1) + v
end

--- The values of a table in the order of their numeric keys. Sorting bare numbers needs no
--- comparison function, which makes it several times faster.
local function valuesInOrder(map)
  local list, count = {}, 0
  for number in pairs(map) do
    count = count + 1
    list[count] = number
  end
  sort(list)
  for i = 1, count do list[i] = map[list[i]] end
  return list
end

--- The key of `list[i]` on the wire: the step from the previous item id, then the variant.
local function keyBytes(list, i)
  return leb128(list[i].id - (i > 1 and list[i - 1].id or 0)) .. leb128(list[i].v)
end

local function recordHeader(kind, at, faction, complete)
  return char(kind) .. u32(at) .. char(clamp(faction, 2) + (complete and 4 or 0))
end

----------------------------------------------------------------------------------------------------
-- Browse scans

local function floored(value)
  return type(value) == "number" and floor(value) or nil
end

--- Turns browse results { id, price, qty, species, suffix } into items { id, v, key, price, qty },
--- one for each key and in key order. Results that cannot be told or counted are dropped.
function Strip.scanItems(results)
  local items = {}
  for _, result in ipairs(results) do
    if type(result) == "table" and not isUnknownPet(result.species) then
      local id, price, qty = floored(result.id), floored(result.price), floored(result.qty)
      if isWhole(id, 1, Strip.MAX_ITEM) and isWhole(price, 1) and isWhole(qty, 1) then
        local v = Strip.vOf(result.suffix, result.species)
        local item = items[rankOf(id, v)]
          or { id = id, v = v, key = Strip.keyOf(id, v), price = Strip.MAX_PRICE, qty = 0 }
        item.price, item.qty = min(item.price, price), min(item.qty + qty, Strip.MAX_QTY)
        items[rankOf(id, v)] = item
      end
    end
  end
  return valuesInOrder(items)
end

--- The transfer of the items that `scanItems` made; nil when there are none.
function Strip.scanBytes(at, faction, complete, items)
  if #items == 0 then return nil end
  local parts = { recordHeader(KIND.scan, at, faction, complete), u32(#items) }
  for i, item in ipairs(items) do
    parts[#parts + 1] = keyBytes(items, i) .. leb128(item.price) .. leb128(item.qty)
  end
  return concat(parts)
end

----------------------------------------------------------------------------------------------------
-- Order books. A book holds a group for each item key. A group is a list of entries, the auctions
-- of one unit price, stack and time-left band. An entry is a list of bid rows, the auctions among
-- them with the same bid values.

local BANDS = 5 -- unknown, and the game's four
local SINK_PIECE_BYTES = 256

local Book = {}
Book.__index = Book

--- An empty order book. With `keepBids` it also collects bid rows.
function Strip.newBook(keepBids)
  return setmetatable({
    keepBids = keepBids, entries = 0, auctions = 0, bidRows = 0,
    groups = {}, -- by rank
    offers = {}, -- a { key, price, qty } for each group, kept up so that `prices` has little to do
  }, Book)
end

local function unitPrice(buyout, count)
  local unit = floor(buyout / count)
  -- The quotient of huge numbers can round up to the next whole one.
  if unit * count > buyout then unit = unit - 1 end
  return min(unit, Strip.MAX_PRICE)
end

--- A bid value on the wire: one more than the value, so that 0 can mean unknown.
local function bidWire(value)
  return isWhole(value, 0, Strip.MAX_PRICE) and value + 1 or 0
end

local function groupOf(book, id, v)
  local rank = rankOf(id, v)
  local group = book.groups[rank]
  if not group then
    local offer = { key = Strip.keyOf(id, v), price = 0, qty = 0 }
    group = { id = id, v = v, offer = offer, byName = {} }
    book.groups[rank], book.offers[#book.offers + 1] = group, offer
  end
  return group
end

-- Entries and rows are found by a name made of their values, since a table for each level would
-- cost far more memory. The name is a number where the values fit one, which makes no garbage.
local function entryName(unit, shape)
  if unit < 2 ^ 37 and shape < 2 ^ 16 then return unit * 2 ^ 16 + shape end
  return leb128(unit) .. leb128(shape)
end

local function entryOf(book, group, unit, shape)
  local name = entryName(unit, shape)
  local entry = group.byName[name]
  if not entry then
    entry = { unit = unit, shape = shape, count = 0 }
    group.byName[name], group[#group + 1] = entry, entry
    book.entries = book.entries + 1
  end
  return entry
end

local function countBid(book, group, entry, minBid, amount, increment)
  if minBid + amount + increment == 0 then return end
  -- Most entries have a single row, so only the further ones are given names.
  local row, name = entry[1], nil
  if row and (row.minBid ~= minBid or row.amount ~= amount or row.increment ~= increment) then
    name = leb128(entry.unit) .. leb128(entry.shape)
      .. leb128(minBid) .. leb128(amount) .. leb128(increment)
    row = group.byName[name]
  end
  if row then
    row.count = row.count + 1
  elseif book.bidRows < Strip.MAX_BID_ROWS then
    row = { minBid = minBid, amount = amount, increment = increment, count = 1 }
    entry[#entry + 1], book.bidRows = row, book.bidRows + 1
    if name then group.byName[name] = row end
  end
end

--- Counts one auction, or skips it when it cannot be counted. `buyout` is for the whole stack (0
--- for none) and `timeLeft` is the game's band, 0 to 3.
function Book:add(id, count, buyout, timeLeft, species, suffix, minBid, bidAmount, minIncrement)
  local countable = isWhole(id, 1, Strip.MAX_ITEM) and isWhole(count, 1) and isWhole(buyout, 0)
  if not countable or isUnknownPet(species) then return end

  local unit, stack = unitPrice(buyout, count), min(count, Strip.MAX_STACK)
  local band = isWhole(timeLeft, 0, 3) and timeLeft + 1 or 0
  local group = groupOf(self, id, Strip.vOf(suffix, species))
  local entry, offer = entryOf(self, group, unit, stack * BANDS + band), group.offer
  entry.count, offer.qty, self.auctions = entry.count + 1, offer.qty + stack, self.auctions + 1
  if unit > 0 and (offer.price == 0 or unit < offer.price) then offer.price = unit end
  if self.keepBids then
    countBid(self, group, entry, bidWire(minBid), bidWire(bidAmount), bidWire(minIncrement))
  end
end

--- The number of distinct item keys.
function Book:itemCount()
  return #self.offers
end

--- A list of { key, price, qty } for the tooltips: every key that can be bought out, with its
--- lowest unit price and the number of items listed.
function Book:prices()
  local items = {}
  for _, offer in ipairs(self.offers) do
    if offer.price > 0 then items[#items + 1] = offer end
  end
  return items
end

local function entryBefore(a, b)
  if a.unit ~= b.unit then return a.unit < b.unit end
  return a.shape < b.shape
end

local function bidRowBefore(a, b)
  if a.minBid ~= b.minBid then return a.minBid < b.minBid end
  if a.amount ~= b.amount then return a.amount < b.amount end
  return a.increment < b.increment
end

--- Appends the entry's bid rows to `parts`, in order and each behind `prefix`.
local function writeBidRows(parts, entry, prefix)
  sort(entry, bidRowBefore)
  for _, row in ipairs(entry) do
    parts[#parts + 1] = prefix .. leb128(row.count)
      .. leb128(row.minBid) .. leb128(row.amount) .. leb128(row.increment)
  end
end

--- The bytes of `groups[i]`. With `inlineBids`, every entry is followed by its bid rows.
local function groupBytes(groups, i, inlineBids)
  local group, previousUnit = groups[i], 0
  local parts = { keyBytes(groups, i), leb128(#group) }
  sort(group, entryBefore)
  for _, entry in ipairs(group) do
    local word, withRows = entry.count * BANDS + entry.shape % BANDS, inlineBids and #entry > 0
    if inlineBids then word = 2 * word + (withRows and 1 or 0) end
    parts[#parts + 1] = leb128(entry.unit - previousUnit) .. leb128(floor(entry.shape / BANDS))
      .. leb128(word)
    if withRows then
      parts[#parts + 1] = leb128(#entry)
      writeBidRows(parts, entry, "")
    end
    previousUnit = entry.unit
  end
  return concat(parts)
end

--- The bid rows of a group whose entries are sorted, each naming its entry in full.
local function sidecarBytes(group)
  local parts, keyPart = {}, leb128(group.offer.key)
  for _, entry in ipairs(group) do
    local stack, band = floor(entry.shape / BANDS), entry.shape % BANDS
    writeBidRows(parts, entry, keyPart .. leb128(entry.unit) .. leb128(stack) .. leb128(band))
  end
  return concat(parts)
end

--- Packs a book as one transfer: the plain book, wrapped with its sidecar when it keeps bids.
local function transferWriter(book, header)
  local writer, parts, sidecars = {}, { header }, {}

  function writer.add(groups, i)
    parts[#parts + 1] = groupBytes(groups, i, false)
    if book.keepBids then sidecars[groups[i].offer.key] = sidecarBytes(groups[i]) end
  end

  function writer.finish()
    local plain = concat(parts)
    if not book.keepBids then return plain end
    return char(KIND.bookWithBids) .. u32(#plain) .. plain
      .. u32(book.bidRows) .. concat(valuesInOrder(sidecars))
  end

  return writer
end

--- Packs a book for a stream, and hands it to `sink` whenever a fragment's worth is ready.
local function streamWriter(book, header, sink)
  local writer, buffered = {}, ""
  sink(header .. u32(book.bidRows))

  local function flush()
    for first = 1, #buffered, SINK_PIECE_BYTES do
      sink(sub(buffered, first, first + SINK_PIECE_BYTES - 1))
    end
    buffered = ""
  end

  function writer.add(groups, i)
    buffered = buffered .. groupBytes(groups, i, true)
    if #buffered >= Strip.STREAM_SLICE then flush() end
  end

  writer.finish = flush
  return writer
end

--- Returns `step(limit)`, which packs up to `limit` more groups, so that the work can be spread
--- over frames. It answers false while groups are left, and at the end true, the transfer's bytes,
--- the entry count and the auction count. There are no bytes for a book without entries, nor when
--- they went to `sink`. An error of the sink is raised by `step`. Nothing may be added to the book
--- from here on.
function Book:encoder(at, faction, complete, sink)
  local header = recordHeader(sink and KIND.streamedBook or KIND.book, at, faction, complete)
    .. u32(self.auctions) .. u32(self.entries)
  local groups, writer
  local packed = 0
  return function(limit)
    if self.entries == 0 then return true, nil, 0, 0 end
    if not writer then
      groups = valuesInOrder(self.groups)
      writer = sink and streamWriter(self, header, sink) or transferWriter(self, header)
    end
    local last = min(packed + limit, #groups)
    for i = packed + 1, last do writer.add(groups, i) end
    packed = last
    if packed < #groups then return false end
    return true, writer.finish(), self.entries, self.auctions
  end
end

--- The whole transfer at once, with its entry and auction counts; nil for a book without entries.
function Book:bytes(at, faction, complete)
  return select(2, self:encoder(at, faction, complete)(math.huge))
end

----------------------------------------------------------------------------------------------------
-- Catalogues

local MAX_NAME_BYTES, MAX_BUILD_BYTES, MAX_QUALITY = 255, 32, 8

--- At most `limit` bytes of `text` (those of a name by default), without splitting a character.
function Strip.cutUtf8(text, limit)
  local length = limit or MAX_NAME_BYTES
  if #text <= length then return text end
  while length > 0 and isWhole(byte(text, length + 1), 0x80, 0xBF) do length = length - 1 end
  return sub(text, 1, length)
end

local function catalogueEntry(read)
  if type(read) ~= "table" or type(read.name) ~= "string" then return nil end
  local name = Strip.cutUtf8(read.name)
  local validV = isWhole(read.v, 0, Strip.MAX_V) and read.v ~= Strip.PET_V
  if name == "" or not validV or not isWhole(read.id, 1, Strip.MAX_ITEM) then return nil end
  return {
    id = read.id,
    v = read.v,
    name = name,
    quality = isWhole(read.quality, 0, MAX_QUALITY) and read.quality or 0,
    icon = isWhole(read.icon, 0, U32) and read.icon or 0,
    flags = isWhole(read.flags, 0) and read.flags % 8 or 0,
  }
end

--- Turns names read { id, v, name, quality, icon, flags } into valid entries, one for each key (the
--- last one read) and in key order.
function Strip.catalogueEntries(reads)
  local entries = {}
  for _, read in ipairs(reads) do
    local entry = catalogueEntry(read)
    if entry then entries[rankOf(entry.id, entry.v)] = entry end
  end
  return valuesInOrder(entries)
end

--- The transfer of the entries that `catalogueEntries` made; nil when there are none, or when the
--- client's `build` is not 1 to 32 digits and dots.
function Strip.catalogueBytes(at, faction, build, entries)
  if #entries == 0 or type(build) ~= "string" then return nil end
  if #build > MAX_BUILD_BYTES or not build:find("^[%d.]+$") then return nil end
  local parts = { recordHeader(KIND.catalogue, at, faction), char(#build), build, u32(#entries) }
  for i, entry in ipairs(entries) do
    parts[#parts + 1] = keyBytes(entries, i) .. leb128(entry.quality) .. leb128(entry.icon)
      .. leb128(entry.flags) .. leb128(#entry.name) .. entry.name
  end
  return concat(parts)
end
