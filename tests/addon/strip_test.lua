local Wire = require("tests.addon.support.wire")
local Strip = require("tests.addon.support.addon").core().Strip

local function text(bytes)
  return string.char(unpack(bytes))
end

local function noise(length)
  local bytes = {}
  for i = 1, length do bytes[i] = string.char(i * i % 251) end
  return table.concat(bytes)
end

local function drain(sender)
  local frames = {}
  for frame in sender.next, sender do frames[#frames + 1] = Wire.bulkFrame(text(frame)) end
  return frames
end

describe("checksums", function()
  it("give the published check values", function()
    assert.equal(0x29B1, Strip.crc16({ ("123456789"):byte(1, -1) }, 1, 9))
    assert.equal(0x11E60398, Strip.adler32("Wikipedia"))
  end)

  it("continue an Adler-32 across pieces of any length", function()
    local bytes = ("\255"):rep(6000) .. noise(13)
    for _, cut in ipairs({ 0, 1, 8, 5999 }) do
      local first = Strip.adler32(bytes:sub(1, cut))
      assert.equal(Wire.adler32(bytes), Strip.adler32(bytes:sub(cut + 1), first))
    end
  end)
end)

describe("a main frame", function()
  it("clamps whatever it is given", function()
    local frame = Wire.mainFrame(text(Strip.encodeFrame(300, 0, {
      faction = 5, flags = 0x1234, progress = -1, backoff = 12.7, total = 1 / 0, tick = 0 / 0,
      phase = "read", serverTime = 0xDEADBEEF, reserved = 7,
    }, {})))
    for field, expected in pairs({
      seq = 255, faction = 2, flags = 0x3FF, progress = 0, backoff = 12, total = 2 ^ 32 - 1,
      tick = 0, phase = 0, serverTime = 0xDEADBEEF, reserved = 0, mainAt = 0,
    }) do
      assert.equal(expected, frame[field], field)
    end
  end)

  it("takes the next sequence number only when its payload changed", function()
    local encoder = Strip.newEncoder()
    for update = 0, 257 do
      local changed, bytes = encoder:update({ total = update })
      assert.same({ true, update % 256 }, { changed, Wire.mainFrame(text(bytes)).seq })
      assert.is_false((encoder:update({ total = update })))
    end
  end)
end)

describe("the bulk sender", function()
  it("shows every chunk once in each of two passes", function()
    local sender, bytes = Strip.newBulkSender(), noise(1517)
    assert.is_nil(sender:progress())
    assert.is_false(sender:start(9, ""))
    assert.is_true(sender:start(9, bytes))
    local frames = drain(sender)
    assert.same({ frames[1], frames[2], frames[1], frames[2] }, frames)
    assert.same({ bytes, Wire.adler32(bytes) }, { frames[1].data .. frames[2].data, frames[1].sum })
    assert.same(frames[2], Wire.bulkFrame(Strip.bulkFrames(9, bytes)[2]))
    assert.same({ 0, 1 }, { #Strip.bulkFrames(9, ""), #Strip.bulkFrames(9, noise(1516)) })
    assert.same({ true, 4 }, { sender:progress().done, sender:progress().sent })
    assert.is_false(sender:active())
  end)

  it("streams fragments as they come, and spreads the second pass's manifests", function()
    local sender, bytes = Strip.newBulkSender(), noise(4 * 1506 + 1)
    sender:startStream(65534, 77)
    assert.is_false(sender:sealStream())
    sender:appendStream(bytes:sub(1, 3100))
    local early = drain(sender)
    assert.same({ 2, true }, { #early, sender:active() })
    sender:appendStream(bytes:sub(3101))
    assert.is_true(sender:sealStream())
    assert.has_error(function() sender:appendStream("x") end, "book stream is not open")

    local order, frames = {}, drain(sender)
    for i, frame in ipairs(frames) do
      order[i] = (frame.stream.seq or "M") .. "@" .. frame.transfer
    end
    assert.equal("2@1 3@2 4@3 M@4 M@4 M@4 M@4 0@65534 1@65535 M@4 2@1 3@2 4@3 M@4",
      table.concat(order, " "))
    assert.same({ count = 5, length = #bytes, sum = Wire.adler32(bytes), kind = 7 },
      frames[4].stream.manifest)
    assert.same({ bytes:sub(1507, 3012), 77 }, { early[2].stream.data, early[2].stream.at })
    assert.is_false(sender:active())
  end)

  it("aborts a replaced stream three times before anything else", function()
    local sender = Strip.newBulkSender()
    sender:startStream(5, 77)
    sender:start(6, "\4")
    local frames, abort = drain(sender), "\6\5\0\77\0\0\0\2"
    for i, frame in ipairs(frames) do frames[i] = frame.transfer .. frame.data end
    assert.same({ 5 .. abort, 5 .. abort, 5 .. abort, "6\4", "6\4" }, frames)
  end)

  it("holds a stream to its limits", function()
    local sender = Strip.newBulkSender()
    sender:startStream(5, 77)
    sender:appendStream(("x"):rep(4096 * 1506))
    assert.has_error(function() sender:appendStream("x") end, "book stream exceeds byte limit")
    assert.has_error(function() sender:addFragment("x") end, "book stream exceeds fragment limit")
    assert.is_true(sender:sealStream())
  end)
end)

describe("an order book", function()
  local function sampleBook(keepBids)
    local book = Strip.newBook(keepBids)
    -- id, count, buyout, time left, species, suffix, minimum bid, bid, increment
    book:add(9, 1, 0, nil)
    book:add(7, 3, 100, 3, nil, -5, 50, 60, 2)
    book:add(7, 3, 101, 3, nil, -5, 50, 60, 2)
    book:add(7, 3, 99, 3, nil, -5, 40, nil, -1)
    book:add(7, 1, 33, 9, nil, -5)
    book:add(8, 1, 2 ^ 60, 0, nil, 0, 0)
    book:add(2 ^ 31 - 1, 1, 5, 0, 2 ^ 40, nil, 2 ^ 48 - 1, 2 ^ 48)
    for _, uncountable in ipairs({
      { 0, 1, 5 }, { 2 ^ 31, 1, 5 }, { 7, 0, 5 }, { 7, 1.5, 5 }, { 7, 1, -1 }, { 7, 1, 0 / 0 },
      { 7, 1 }, { "7", 1, 5 }, { 7, 1, 5, 0, -1 },
    }) do
      book:add(unpack(uncountable))
    end
    return book
  end

  local function streamed(book)
    local pieces = {}
    local step = book:encoder(77, 2, true, function(piece) pieces[#pieces + 1] = piece end)
    repeat until step(1)
    return pieces
  end

  it("merges, clamps and orders its auctions alike in all three forms", function()
    local plain = Wire.record((sampleBook(false):bytes(77, 2, false)))
    local whole = Wire.record((sampleBook(true):bytes(77, 2, true)))
    local stream = Wire.record(table.concat(streamed(sampleBook(true))))
    assert.same({ 3, 5, 7 }, { plain.kind, whole.kind, stream.kind })
    assert.same({ 2, 6, 6 }, { plain.flags, whole.flags, stream.flags })
    for _, book in ipairs({ plain, whole, stream }) do
      assert.same({
        ["7/9 33 x1 b0"] = 1, ["7/9 33 x3 b4"] = 3, ["8/0 281474976710655 x1 b1"] = 1,
        ["9/0 0 x1 b0"] = 1, ["2147483647/4194303 5 x1 b1"] = 1,
      }, book.entries)
    end
    assert.same({
      ["7/9 33 x3 b4 41,0,0"] = 1, ["7/9 33 x3 b4 51,61,3"] = 2,
      ["8/0 281474976710655 x1 b1 1,0,0"] = 1,
      ["2147483647/4194303 5 x1 b1 281474976710656,0,0"] = 1,
    }, whole.bids)
    assert.same(whole.bids, stream.bids)
    assert.is_nil((Strip.newBook(true):bytes(77, 1, true)))
  end)

  it("keeps entries apart whose price and stack are too wide for one number", function()
    local book = Strip.newBook()
    for _, unit in ipairs({ 1, 2, 2 ^ 37 - 1, 2 ^ 37, 2 ^ 40 }) do
      for _, stack in ipairs({ 1, 2, 2 ^ 14 }) do
        for timeLeft = 0, 3 do book:add(7, stack, unit * stack, timeLeft) end
      end
    end
    book:add(7, 13108, 13108, 1) -- one more than fits: it would pass for a single item at 2
    assert.equal(61, book.entries)
  end)

  it("keeps counting auctions when its bid rows are full, and streams in small pieces", function()
    local book = Strip.newBook(true)
    for bid = 1, Strip.MAX_BID_ROWS + 5 do book:add(bid % 1000 + 1, 1, 9, 0, nil, nil, bid) end
    assert.same({ 200000, 200005 }, { book.bidRows, book.auctions })
    for _, piece in ipairs(streamed(book)) do assert(#piece <= 256) end
  end)

  it("gives the tooltips the lowest buyout and the quantity of each key", function()
    local prices = sampleBook():prices()
    table.sort(prices, function(a, b) return a.key < b.key end)
    assert.same({
      { key = 8, price = 2 ^ 48 - 1, qty = 1 },
      { key = 7 + 9 * 2 ^ 31, price = 33, qty = 10 },
      { key = 2 ^ 53 - 1, price = 5, qty = 1 },
    }, prices)
  end)
end)

describe("a browse scan", function()
  it("merges results by key and drops what cannot be counted", function()
    local items = Strip.scanItems({
      { id = 8, price = 2 ^ 50, qty = 2 ^ 40 }, { id = 7, price = 9.9, qty = 2, suffix = 3 },
      { id = 7, price = 12, qty = 3, suffix = 3 }, { id = 7, price = 1, qty = 1, species = 4 },
      { id = 7, price = 1, qty = 1, species = -1 }, { id = 7, price = 0.5, qty = 1 }, "junk",
    })
    assert.same({
      kind = 2, at = 77, flags = 5,
      items = { "7/6 9 x5", "7/65540 1 x1", "8/0 281474976710655 x2147483647" },
    }, Wire.record(Strip.scanBytes(77, 1, true, items)))
    assert.is_nil(Strip.scanBytes(77, 1, true, {}))
  end)
end)

describe("a catalogue", function()
  it("keeps the last valid name of each key, cut between characters", function()
    local entries = Strip.catalogueEntries({
      { id = 9, v = 0, name = "Old" },
      { id = 9, v = 0, name = "New", quality = 9, icon = 2 ^ 32, flags = 13 },
      { id = 3, v = 2, name = ("é"):rep(150), quality = 8, icon = 2 ^ 32 - 1 },
      { id = 4, v = 0, name = "" }, { id = 0, v = 0, name = "x" },
      { id = 5, v = 65536, name = "x" },
    })
    assert.same({
      kind = 4, at = 77, flags = 2, build = "1.60",
      items = { "3/2 q8 i4294967295 f0 " .. ("é"):rep(127), "9/0 q0 i0 f5 New" },
    }, Wire.record(Strip.catalogueBytes(77, 2, "1.60", entries)))
    for _, build in ipairs({ "", "1.6a", ("1"):rep(33), false }) do
      assert.is_nil(Strip.catalogueBytes(77, 2, build, entries))
    end
  end)
end)
