-- The user interface of one game session: its frames, and the scripts and events that reach them.

local Layout = require("sandbox.game.layout")
local Widgets = require("sandbox.game.widgets")

local EVENTS = {
  "ADDON_LOADED", "PLAYER_LOGIN", "PLAYER_ENTERING_WORLD", "PLAYER_LOGOUT",
  "UI_SCALE_CHANGED", "DISPLAY_SIZE_CHANGED",
  "AUCTION_HOUSE_SHOW", "AUCTION_HOUSE_CLOSED", "REPLICATE_ITEM_LIST_UPDATE",
  "AUCTION_HOUSE_BROWSE_RESULTS_UPDATED", "AUCTION_HOUSE_BROWSE_RESULTS_ADDED",
  "AUCTION_HOUSE_THROTTLED_MESSAGE_DROPPED", "AUCTION_HOUSE_THROTTLED_MESSAGE_QUEUED",
  "ITEM_KEY_ITEM_INFO_RECEIVED",
}

local Ui = {}
Ui.__index = Ui

--- Named widgets are put into `globals`; addon code is run through `protect(fn, ...)`.
function Ui.new(globals, protect)
  local ui = setmetatable({
    globals = globals, protect = protect, frames = {}, knownEvents = {},
    screen = { isScreen = true, size = {} },
    revision = 0, -- rises with every change that may show
  }, Ui)
  for _, event in ipairs(EVENTS) do ui.knownEvents[event] = true end
  ui:newFrame("WorldFrame").handle:SetAllPoints()
  ui:newFrame("UIParent").handle:SetAllPoints()
  return ui
end

function Ui:touch()
  self.revision = self.revision + 1
end

--- Sets the screen's size in pixels. The interface is scaled to a pixel for each unit, which suits
--- the one font at hand; the world frame never is.
function Ui:resize(width, height)
  self.pixelsPerUnit = height / Layout.SCREEN_HEIGHT
  self.screen.size = { width / self.pixelsPerUnit, Layout.SCREEN_HEIGHT }
  self.globals.UIParent:SetScale(1 / self.pixelsPerUnit)
end

function Ui:newRegion(class, name, parent)
  local region = {
    ui = self, name = name, parent = parent,
    shown = true, scale = 1, size = { 0, 0 }, anchors = {}, scripts = {},
  }
  region.handle = setmetatable({ [0] = region }, class)
  if name then self.globals[name] = region.handle end
  return region
end

function Ui:newFrame(name, parent, class)
  local frame = self:newRegion(class or Widgets.FRAME_CLASS, name, parent)
  frame.layers, frame.events, frame.level = {}, {}, parent and parent.level + 1 or 0
  table.insert(self.frames, frame)
  return frame
end

function Ui.isVisible(region)
  return region.shown and (not region.parent or Ui.isVisible(region.parent))
end

function Ui:runScript(region, script, ...)
  local handlers = region.scripts[script]
  for i = 1, handlers and #handlers or 0 do self.protect(handlers[i], region.handle, ...) end
end

function Ui:fire(event, ...)
  for _, frame in ipairs(self.frames) do
    if frame.events[event] then self:runScript(frame, "OnEvent", event, ...) end
  end
end

local function reportNewWidth(ui, frame)
  local width = frame.handle:GetWidth()
  if width == frame.reportedWidth then return end
  frame.reportedWidth = width
  ui:runScript(frame, "OnSizeChanged", width, frame.size[Layout.Y])
end

--- One rendered frame, `elapsed` seconds after the last.
function Ui:update(elapsed)
  for _, frame in ipairs(self.frames) do
    if Ui.isVisible(frame) then
      self:runScript(frame, "OnUpdate", elapsed)
      if frame.scripts.OnSizeChanged then reportNewWidth(self, frame) end
    end
  end
end

--- Drags the first visible draggable frame by (dx, dy) of its own units. As the game does, this
--- leaves it anchored to the screen, no longer to its parent. False when there is no such frame.
function Ui:drag(dx, dy)
  for _, frame in ipairs(self.frames) do
    if frame.takesMouse and frame.dragButton == "LeftButton" and Ui.isVisible(frame) then
      local handle = frame.handle
      self:runScript(frame, "OnDragStart")
      if frame.moving then
        local left, top = handle:GetLeft(), handle:GetTop()
        handle:ClearAllPoints()
        handle:SetPoint("TOPLEFT", nil, "BOTTOMLEFT", left + dx, top + dy)
      end
      self:runScript(frame, "OnDragStop")
      return true
    end
  end
  return false
end

return Ui
