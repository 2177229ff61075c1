-- The words, numbers and graph geometry of a tooltip's "Auction house" block. No game calls.
--
-- Amounts are formatted with "%.0f": they reach 2^53, and the game's "%d" ends at 2^31.

local _, ns = ...

local floor, min, max, abs = math.floor, math.min, math.max, math.abs
local format, concat = string.format, table.concat

local Tip = {
  SPARK_H = 18,
  RANGE_H = 4,
  LABEL_W = 44, -- room for the sparkline's labels
  MIN_BAR = 2,
  STEADY = 3, -- a change of up to this many percent is no change
  GOLD = { 1, 0.82, 0.25 },
  PALE = { 0.92, 0.88, 0.78 },
  GREY = { 0.6, 0.6, 0.6 },
  GREEN = { 0.3, 0.9, 0.3 },
  RED = { 1, 0.35, 0.3 },
  BLUE = { 0.55, 0.75, 0.95 },
  WHITE = { 1, 1, 1 },
  TICK_W = 2,
  ago = ns.Prices.ago,
}
ns.Tip = Tip

local SILVER, GOLD = 100, 10000 -- in copper

local function round(value)
  return floor(value + 0.5)
end

----------------------------------------------------------------------------------------------------
-- Words

--- An amount in its largest coin, rounded down: "1g".
function Tip.short(copper)
  if copper >= GOLD then return format("%.0fg", floor(copper / GOLD)) end
  if copper >= SILVER then return format("%.0fs", floor(copper / SILVER)) end
  return format("%.0fc", copper)
end

--- An amount in all its coins: "1g 20s 5c".
function Tip.coins(copper)
  if copper <= 0 then return "0c" end
  local parts = {}
  local function add(count, coin)
    if count > 0 then parts[#parts + 1] = format("%.0f%s", count, coin) end
  end
  add(floor(copper / GOLD), "g")
  add(floor(copper % GOLD / SILVER), "s")
  add(copper % SILVER, "c")
  return concat(parts, " ")
end

--- The text and the colour of a price's change since `ref`; nil when either is unknown.
function Tip.change(price, ref, label)
  if not price or not ref or ref <= 0 then return nil end
  local percent = (price - ref) / ref * 100
  if abs(percent) <= Tip.STEADY then return label .. " steady", Tip.GREY end
  local text = format("%s %s%.0f%%", label, percent > 0 and "+" or "-", round(abs(percent)))
  return text, percent > 0 and Tip.GREEN or Tip.RED
end

----------------------------------------------------------------------------------------------------
-- Graphs

--- The daily closes in copper, oldest first; false for a day without one.
function Tip.series(e)
  local values = {}
  if not e.points or not e.high7 then return values end
  for i, point in ipairs(e.points) do
    values[i] = point > 0 and round(point * e.high7 / ns.Prices.SPARK_SCALE)
  end
  return values
end

--- The lowest and the highest known value; nil when none is known.
local function extremes(values)
  local lo, hi
  for _, value in ipairs(values) do
    if value then lo, hi = min(lo or value, value), max(hi or value, value) end
  end
  return lo, hi
end

--- The sparkline's bars { x, w, h, last } and the values at its bottom and top; nil when there is
--- nothing to draw. An unknown value leaves a gap.
function Tip.spark(values, width, height)
  local lo, hi = extremes(values)
  if not lo or width <= 0 then return nil end
  local count, bars = #values, {}
  local gap = count > ns.Prices.SPARK_DAYS and 1 or 2
  local w = max(1, floor((width - gap * (count - 1)) / count))
  for i, value in ipairs(values) do
    if value then
      local h = floor(height / 2)
      if hi > lo then h = Tip.MIN_BAR + round((value - lo) / (hi - lo) * (height - Tip.MIN_BAR)) end
      bars[#bars + 1] = { x = (i - 1) * (w + gap), w = w, h = h, last = i == count }
    end
  end
  return bars, lo, hi
end

function Tip.hasRange(e)
  return e.low7 ~= nil and e.high7 ~= nil and e.high7 > e.low7
end

--- { lowest = the x of the price between the week's low and high }; nil without a range.
function Tip.rangeTicks(e, width)
  if not Tip.hasRange(e) then return nil end
  if not e.price then return {} end
  local fraction = min(max((e.price - e.low7) / (e.high7 - e.low7), 0), 1)
  return { lowest = round(fraction * max(0, width - Tip.TICK_W)) }
end

----------------------------------------------------------------------------------------------------
-- The block

local function textLine(left, leftColor, right, rightColor)
  return { left = left, leftColor = leftColor, right = right, rightColor = rightColor }
end

local function priceLine(e, money)
  if not e.price then
    local text = e.variants and e.variants .. " variants, none listed" or "None listed"
    return textLine(text, Tip.GREY)
  end
  local listed = e.qty and format(" · %.0f listed", e.qty) or ""
  if e.variants then
    return textLine(format("%d variants from %s", e.variants, money(e.price)) .. listed, Tip.WHITE)
  end
  return textLine("Lowest " .. money(e.price) .. listed, Tip.WHITE,
    Tip.change(e.price, e.close1, "1 d"))
end

local function weekLine(e, money)
  if e.variants or not (e.low7 or e.close7) then return nil end
  local range = e.low7 and e.high7 and format(" low %s · high %s", money(e.low7), money(e.high7))
  return textLine("7 d" .. (range or ""), Tip.PALE, Tip.change(e.price, e.close7, "7 d"))
end

local function stackLine(e, money, count)
  count = type(count) == "number" and floor(count) or 1
  if e.variants or not e.price or count <= 1 then return nil end
  return textLine(format("x %d: %s", count, money(e.price * count)), Tip.PALE)
end

local function closesLine(e, money)
  local parts = {}
  if e.close1 then parts[#parts + 1] = "yesterday's close " .. money(e.close1) end
  if e.close7 then parts[#parts + 1] = "7 d ago " .. money(e.close7) end
  return #parts > 0 and textLine(concat(parts, " · "), Tip.GREY) or nil
end

--- The block for a lookup entry: text lines { left, leftColor, right, rightColor } and graph slots
--- { graph, lines }. `money` words an amount, `count` is the size of the stack under the cursor,
--- and `shift` asks for the closes too.
function Tip.auction(e, money, age, count, shift)
  local lines = { textLine("Auction house", Tip.GOLD, age, Tip.GREY), priceLine(e, money) }
  local function add(line) lines[#lines + 1] = line end

  add(weekLine(e, money))
  if extremes(Tip.series(e)) then add({ graph = "spark", lines = 2 }) end
  if Tip.hasRange(e) then add({ graph = "range", lines = 1 }) end
  add(stackLine(e, money, count))
  if shift then add(closesLine(e, money)) end
  return lines
end
