-- Reads the prices file on standard input as the addon does in the game, and prints what it holds:
-- the header, then each market with the result of looking up each of its keys.

local ns = {}
for _, name in ipairs({ "Strip", "Prices" }) do
  assert(loadfile("addon/Core/" .. name .. ".lua"))("Quillvane", ns)
end
local Prices = ns.Prices

-- The file gets no functions to call, and must leave nothing behind but its one global.
local globals = {}
setfenv(assert(loadstring(io.read("*a"))), globals)()
local file = assert(Prices.validate(globals[Prices.APP_GLOBAL]))
assert(next(globals, next(globals)) == nil, "the file set a second global")
assert(Prices.streamSupported(file))

local function whole(number)
  return number and ("%.0f"):format(number) or "-"
end

local function printEntry(e)
  local line = {
    whole(e.key), whole(e.price), whole(e.qty), whole(e.at),
    whole(e.close1), whole(e.close7), whole(e.low7), whole(e.high7),
    "[" .. table.concat(e.points, " ") .. "]",
  }
  print(table.concat(line, " "))
end

io.write(file.server, "\n", file.env, "\n")
for _, market in ipairs(file.markets) do
  local book = Prices.new(market, "app")
  print(market.id .. " " .. market.n)
  for page = 1, #market.pages do
    for _, row in ipairs(book:page(page)) do
      printEntry(book:entryOf(row.key, book:row(row.key)))
    end
  end
  assert(book.bad == 0, "a page did not decode")
end
