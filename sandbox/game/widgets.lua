-- The methods of frames, textures and font strings. An addon holds a widget's handle, which offers
-- only these methods; they work on the region behind it, which the handle keeps at index 0.

local Layout = require("sandbox.game.layout")

local X, Y = Layout.X, Layout.Y

local Widgets = { GLYPH_WIDTH = 6, LINE_HEIGHT = 14 }

--- The metatable of handles that offer the methods of all the given sets.
function Widgets.class(...)
  local methods = {}
  for _, set in ipairs({ ... }) do
    for name, method in pairs(set) do
      methods[name] = function(handle, ...) return method(handle[0], ...) end
    end
  end
  return { __index = methods }
end

----------------------------------------------------------------------------------------------------

local Region = {}

local function setShown(region, shown)
  if region.shown == shown then return end
  region.shown = shown
  region.ui:touch()
  region.ui:runScript(region, shown and "OnShow" or "OnHide")
end

function Region.Show(region) setShown(region, true) end
function Region.Hide(region) setShown(region, false) end
function Region.IsShown(region) return region.shown end
function Region.GetName(region) return region.name end
function Region.GetEffectiveScale(region) return Layout.scaleOf(region) end

function Region.SetSize(region, width, height)
  region.size[X], region.size[Y] = width, height
  region.ui:touch()
end

function Region.SetHeight(region, height)
  Region.SetSize(region, region.size[X], height)
end

function Region.ClearAllPoints(region)
  region.anchors = {}
  region.ui:touch()
end

function Region.SetPoint(region, point, target, targetPoint, x, y)
  assert(Layout.POINTS[point] and Layout.POINTS[targetPoint], "SetPoint: invalid region point")
  local index = 1
  while region.anchors[index] and region.anchors[index].point ~= point do index = index + 1 end
  region.anchors[index] = {
    point = point, target = target and target[0] or region.ui.screen, targetPoint = targetPoint,
    offset = { x or 0, y or 0 },
  }
  region.ui:touch()
end

function Region.SetAllPoints(region, target)
  Region.ClearAllPoints(region)
  Region.SetPoint(region, "TOPLEFT", target, "TOPLEFT")
  Region.SetPoint(region, "BOTTOMRIGHT", target, "BOTTOMRIGHT")
end

function Region.GetPoint(region, index)
  local anchor = region.anchors[index or 1]
  if not anchor then return nil end
  return anchor.point, anchor.target.handle, anchor.targetPoint, unpack(anchor.offset)
end

-- The game answers these in the region's own units.
function Region.GetWidth(region)
  local _, width = Layout.span(region, X)
  return width and width / Layout.scaleOf(region) or region.size[X]
end

function Region.GetLeft(region)
  local left = Layout.span(region, X)
  return left and left / Layout.scaleOf(region)
end

function Region.GetTop(region)
  local bottom, height = Layout.span(region, Y)
  return bottom and (bottom + height) / Layout.scaleOf(region)
end

----------------------------------------------------------------------------------------------------

local function setColor(region, r, g, b, alpha)
  local color = region.color
  color[1], color[2], color[3], color[4] = r + 0, g + 0, b + 0, alpha or 1
  region.ui:touch()
end

local function accept() end

-- No art is at hand, so every texture file is plain white.
local Texture = {
  SetVertexColor = setColor,
  SetSnapToPixelGrid = accept,
  SetTexelSnappingBias = accept,
}

function Texture.SetTexture(texture)
  texture.filled = true
  texture.ui:touch()
end

function Texture.SetColorTexture(texture, r, g, b, alpha)
  texture.filled = true
  setColor(texture, r, g, b, alpha)
end

local FontString = { SetTextColor = setColor }

function FontString.SetText(label, text)
  label.text = text or ""
  local _, characters = label.text:gsub("[^\128-\191]", "")
  Region.SetSize(label, characters * Widgets.GLYPH_WIDTH, Widgets.LINE_HEIGHT)
end

function FontString.GetText(label) return label.text end

local TEXTURE_CLASS = Widgets.class(Region, Texture)
local FONT_STRING_CLASS = Widgets.class(Region, FontString)

----------------------------------------------------------------------------------------------------

local Frame = {
  SetIgnoreParentAlpha = accept,
  SetClampedToScreen = accept,
}

local function setter(field)
  return function(frame, value)
    frame[field] = value
    frame.ui:touch()
  end
end

Frame.SetScale = setter("scale")
Frame.SetIgnoreParentScale = setter("ignoresParentScale")
Frame.SetFrameStrata = setter("strata")
Frame.SetFrameLevel = setter("level")
Frame.SetMovable = setter("movable")
Frame.EnableMouse = setter("takesMouse")
Frame.RegisterForDrag = setter("dragButton")

function Frame.GetFrameLevel(frame) return frame.level end

function Frame.SetParent(frame, parent)
  frame.parent = parent and parent[0]
  frame.ui:touch()
end

function Frame.StartMoving(frame)
  assert(frame.movable, "StartMoving: frame is not movable")
  frame.moving = true
end

function Frame.StopMovingOrSizing(frame)
  frame.moving = false
end

local function addLayer(frame, class, name, layer)
  local region = frame.ui:newRegion(class, name, frame)
  region.layer, region.color = layer or "ARTWORK", { 1, 1, 1, 1 }
  table.insert(frame.layers, region)
  return region.handle
end

function Frame.CreateTexture(frame, name, layer)
  return addLayer(frame, TEXTURE_CLASS, name, layer)
end

function Frame.CreateFontString(frame, name, layer)
  return addLayer(frame, FONT_STRING_CLASS, name, layer)
end

function Frame.SetScript(frame, script, handler)
  frame.scripts[script] = handler and { handler }
end

function Frame.HookScript(frame, script, handler)
  frame.scripts[script] = frame.scripts[script] or {}
  table.insert(frame.scripts[script], handler)
end

function Frame.RegisterEvent(frame, event)
  if not frame.ui.knownEvents[event] then
    error(('Attempt to register unknown event "%s"'):format(event), 0)
  end
  frame.events[event] = true
  return true
end

function Frame.UnregisterEvent(frame, event)
  frame.events[event] = nil
end

Widgets.Region, Widgets.Frame = Region, Frame
Widgets.FRAME_CLASS = Widgets.class(Region, Frame)

return Widgets
