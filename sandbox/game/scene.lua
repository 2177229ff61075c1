-- What the interface looks like: its visible textures and texts as shapes on whole pixels.

local Layout = require("sandbox.game.layout")
local Ui = require("sandbox.game.ui")

local STRATA = {
  BACKGROUND = 1, LOW = 2, MEDIUM = 3, HIGH = 4, DIALOG = 5, FULLSCREEN = 6, TOOLTIP = 7,
}
local LAYERS = { "BACKGROUND", "BORDER", "ARTWORK", "OVERLAY" }

local Scene = {}

local function round(value)
  return math.floor(value + 0.5)
end

local function strataOf(frame)
  return STRATA[frame.strata] or frame.parent and strataOf(frame.parent) or STRATA.MEDIUM
end

local function framesBackToFront(ui)
  local frames, created = {}, {}
  for index, frame in ipairs(ui.frames) do
    if Ui.isVisible(frame) then frames[#frames + 1], created[frame] = frame, index end
  end
  table.sort(frames, function(a, b)
    if strataOf(a) ~= strataOf(b) then return strataOf(a) < strataOf(b) end
    if a.level ~= b.level then return a.level < b.level end
    return created[a] < created[b]
  end)
  return frames
end

--- A pixel belongs to the region that covers its centre.
local function shapeOf(region, pixelsPerUnit)
  if not region.shown or not (region.filled or (region.text or "") ~= "") then return nil end
  local left, width = Layout.span(region, Layout.X)
  local bottom, height = Layout.span(region, Layout.Y)
  if not left or not bottom then return nil end
  local top = Layout.SCREEN_HEIGHT - bottom - height
  local x, y, color = round(left * pixelsPerUnit), round(top * pixelsPerUnit), region.color
  return {
    x = x, width = round((left + width) * pixelsPerUnit) - x,
    y = y, height = round((top + height) * pixelsPerUnit) - y,
    r = round(color[1] * 255), g = round(color[2] * 255), b = round(color[3] * 255),
    alpha = color[4], text = region.text,
  }
end

--- The shapes { x, y, width, height, r, g, b, alpha, text } from back to front, in pixels from the
--- top-left corner. A shape without `text` is a filled rectangle.
function Scene.shapes(ui)
  local shapes = {}
  for _, frame in ipairs(framesBackToFront(ui)) do
    for _, layer in ipairs(LAYERS) do
      for _, region in ipairs(frame.layers) do
        if region.layer == layer then shapes[#shapes + 1] = shapeOf(region, ui.pixelsPerUnit) end
      end
    end
  end
  return shapes
end

return Scene
