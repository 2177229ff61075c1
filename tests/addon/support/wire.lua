-- Reads strip-v1 back. It shares no code with the addon, and raises an error at whatever the
-- desktop app would refuse.

local Wire = {}

local function reader(bytes)
  local r, position = {}, 1
  function r.text(length)
    position = position + length
    assert(position <= #bytes + 1, "the data ends early")
    return bytes:sub(position - length, position - 1)
  end
  function r.uint(size)
    local text, value = r.text(size), 0
    for i = size, 1, -1 do value = value * 256 + text:byte(i) end
    return value
  end
  function r.leb()
    local byte = r.uint(1)
    return byte < 128 and byte or byte - 128 + 128 * r.leb()
  end
  function r.left() return #bytes - position + 1 end
  return r
end

function Wire.adler32(bytes)
  local a, b = 1, 0
  for i = 1, #bytes do
    a = (a + bytes:byte(i)) % 65521
    b = (b + a) % 65521
  end
  return b * 65536 + a
end

--- CRC-16/CCITT-FALSE as a shift register, a bit at a time.
local function crc16(bytes)
  local register, crc = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 0
  for i = 1, #bytes do
    for bit = 7, 0, -1 do
      local feedback = (table.remove(register, 1) + math.floor(bytes:byte(i) / 2 ^ bit)) % 2
      register[4], register[11] = (register[4] + feedback) % 2, (register[11] + feedback) % 2
      register[16] = feedback
    end
  end
  for _, bit in ipairs(register) do crc = 2 * crc + bit end
  return crc
end

local MAIN_LAYOUT = [[
  magic:1 version:1 seq:1 hdrFlags:1 length:2 addonBuild:2 tick:1 faction:1 ruleset:1 tables:1
  flags:2 serverTime:4 mainAt:4 appAt:4 lastScanAt:4 lastBookAt:4 phase:1 lastResult:1 progress:4
  total:4 lastItems:2 backoff:2 transfer:2 sent:2 chunks:2 passes:1 stale:1 reserved:2 crc:2]]

local function readFields(r, layout)
  local fields = {}
  for name, size in layout:gmatch("(%w+):(%d)") do fields[name] = r.uint(tonumber(size)) end
  return fields
end

function Wire.mainFrame(bytes)
  local frame = readFields(reader(bytes), MAIN_LAYOUT)
  assert(#bytes == 60 and frame.magic == 0x46 and frame.version == 1 and frame.length == 52)
  assert(frame.crc == crc16(bytes:sub(1, 58)), "bad CRC")
  return frame
end

--- A bulk frame's header and its `data`, without padding. A stream message also has `stream`.
function Wire.bulkFrame(bytes)
  local r = reader(bytes)
  local frame = readFields(r, "magic:1 version:1 transfer:2 index:2 count:2 length:4 sum:4")
  frame.data = r.text(math.min(1516, frame.length - 1516 * frame.index))
  assert(r.text(1516 - #frame.data):find("^%z*$"), "bad padding")
  assert(frame.magic == 0xB5 and frame.version == 1 and frame.index < frame.count)
  assert(r.uint(4) == Wire.adler32(bytes:sub(1, 1532)) and r.left() == 0, "bad frame check")
  if frame.count > 1 or frame.data:byte() ~= 6 then return frame end

  assert(frame.sum == Wire.adler32(frame.data), "bad message sum")
  r = reader(frame.data)
  local message = readFields(r, "kind:1 id:2 at:4 type:1")
  if message.type == 0 then message.seq, message.data = r.uint(2), r.text(r.left()) end
  if message.type == 1 then message.manifest = readFields(r, "count:2 length:4 sum:4 kind:1") end
  assert(r.left() == 0, "bad message length")
  frame.stream = message
  return frame
end

----------------------------------------------------------------------------------------------------
-- Records. Their rows are texts such as "item/v price xstack band", which compare at a glance.

local function ascends(previous, current)
  for i, value in ipairs(current) do
    if value ~= previous[i] then return value > previous[i] end
  end
  return false
end

local function nextKey(r, previous)
  local key = { previous[1] + r.leb(), r.leb() }
  assert(ascends(previous, key), "keys out of order")
  return key
end

function Wire.entryText(item, v, unit, stack, band)
  return ("%d/%d %.0f x%d b%d"):format(item, v, unit, stack, band)
end

function Wire.bidText(entry, minBid, amount, increment)
  return ("%s %.0f,%.0f,%.0f"):format(entry, minBid, amount, increment)
end

--- Reads a bid row into the book; returns `order` with the row's three values added.
local function readBidRow(r, book, entry, order)
  local count, minBid, amount, increment = r.leb(), r.leb(), r.leb(), r.leb()
  assert(book.entries[entry], "a bid row without its entry")
  book.bids[Wire.bidText(entry, minBid, amount, increment)] = count
  book.bidRows = book.bidRows + 1
  for _, value in ipairs({ minBid, amount, increment }) do order[#order + 1] = value end
  return order
end

local function readInlineBids(r, book, entry)
  local previous = { -1 }
  for _ = 1, r.leb() do
    local order = readBidRow(r, book, entry, {})
    previous = assert(ascends(previous, order) and order, "bid rows out of order")
  end
end

local function readGroup(r, book, key, inline)
  local previous, entries, auctions = { 0, 0 }, r.leb(), 0
  for _ = 1, entries do
    local unit, stack, word = previous[1] + r.leb(), r.leb(), r.leb()
    local hasBids = inline and word % 2 == 1
    word = inline and math.floor(word / 2) or word
    assert(ascends(previous, { unit, stack, word % 5 }), "entries out of order")
    previous = { unit, stack, word % 5 }
    local entry = Wire.entryText(key[1], key[2], unpack(previous))
    book.entries[entry], auctions = math.floor(word / 5), auctions + math.floor(word / 5)
    if hasBids then readInlineBids(r, book, entry) end
  end
  return entries, auctions
end

local function readBook(r, kind)
  local book = readFields(r, "at:4 flags:1 auctions:4 entryCount:4")
  local declaredRows = kind == 7 and r.uint(4) or 0
  book.entries, book.bids, book.bidRows = {}, {}, 0
  local key, entries, auctions = { 0, math.huge }, 0, 0
  while r.left() > 0 do
    key = nextKey(r, key)
    local groupEntries, groupAuctions = readGroup(r, book, key, kind == 7)
    entries, auctions = entries + groupEntries, auctions + groupAuctions
  end
  assert(entries == book.entryCount and auctions == book.auctions and declaredRows == book.bidRows)
  return book
end

local function readBookWithSidecar(r)
  local book, previous = Wire.record(r.text(r.uint(4))), { 0 }
  assert(book.kind == 3)
  for _ = 1, r.uint(4) do
    local order = { r.leb(), r.leb(), r.leb(), r.leb() }
    local entry = Wire.entryText(order[1] % 2 ^ 31, order[1] / 2 ^ 31, unpack(order, 2))
    readBidRow(r, book, entry, order)
    previous = assert(ascends(previous, order) and order, "bid rows out of order")
  end
  return book
end

local function readList(r, record, readRest)
  local key = { 0, math.huge }
  record.items = {}
  for i = 1, r.uint(4) do
    key = nextKey(r, key)
    record.items[i] = ("%d/%d %s"):format(key[1], key[2], readRest())
  end
  return record
end

local READERS = { [3] = readBook, [5] = readBookWithSidecar, [7] = readBook }

READERS[2] = function(r)
  return readList(r, readFields(r, "at:4 flags:1"), function()
    return ("%.0f x%d"):format(r.leb(), r.leb())
  end)
end

READERS[4] = function(r)
  local catalogue = readFields(r, "at:4 flags:1")
  catalogue.build = r.text(r.uint(1))
  return readList(r, catalogue, function()
    return ("q%d i%.0f f%d %s"):format(r.leb(), r.leb(), r.leb(), r.text(r.leb()))
  end)
end

--- A transfer as { kind, at, flags, ... }. A book has `entries` and `bids`, which map a row to its
--- count; a scan and a catalogue have the list `items`.
function Wire.record(bytes)
  local r = reader(bytes)
  local kind = r.uint(1)
  local record = READERS[kind](r, kind)
  assert(r.left() == 0, "bytes left over")
  record.kind = kind
  return record
end

return Wire
