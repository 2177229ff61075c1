-- Item tooltips: the game's tooltip frames, and the processor through which addons add to them.

local Widgets = require("sandbox.game.widgets")

local ITEM_DATA_TYPE = 0
local PADDING, COLUMN_GAP = 10, 20
local BAG, SLOT, GUID = 0, 1, "Item-1-0-4000000000000001"

----------------------------------------------------------------------------------------------------

local Tooltip = {}

local function labelOf(tooltip, side, line)
  local name = tooltip.name .. "Text" .. side .. line
  local label = tooltip.ui.globals[name] or tooltip.handle:CreateFontString(name, "OVERLAY")
  local corner, x = "TOP" .. side:upper(), side == "Left" and PADDING or -PADDING
  label:SetPoint(corner, tooltip.handle, corner, x, -PADDING - (line - 1) * Widgets.LINE_HEIGHT)
  return label
end

local function setLabel(label, text, r, g, b)
  label:SetText(text)
  label:SetTextColor(r or 1, g or 1, b or 1)
  return label
end

function Tooltip.AddDoubleLine(tooltip, left, right, r, g, b, ...)
  local line = #tooltip.lines + 1
  tooltip.lines[line] = {
    left = setLabel(labelOf(tooltip, "Left", line), left, r, g, b),
    right = setLabel(labelOf(tooltip, "Right", line), right, ...),
  }
end

function Tooltip.AddLine(tooltip, text, r, g, b)
  Tooltip.AddDoubleLine(tooltip, text, nil, r, g, b)
end

function Tooltip.NumLines(tooltip) return #tooltip.lines end
function Tooltip.GetProcessingTooltipInfo(tooltip) return tooltip.source end
function Tooltip.SetMinimumWidth(tooltip, width) tooltip.minimumWidth = width end

local TOOLTIP_CLASS = Widgets.class(Widgets.Region, Widgets.Frame, Tooltip)

local function newTooltip(ui, name)
  local tooltip = ui:newFrame(name, ui.globals.UIParent[0], TOOLTIP_CLASS)
  tooltip.lines, tooltip.minimumWidth = {}, 0
  local handle = tooltip.handle
  handle:SetFrameStrata("TOOLTIP")
  handle:SetPoint("BOTTOMRIGHT", ui.globals.UIParent, "BOTTOMRIGHT", -40, 40)
  handle:Hide()
  local background = handle:CreateTexture(nil, "BACKGROUND")
  background:SetAllPoints(handle)
  background:SetColorTexture(0.03, 0.03, 0.1)
  return tooltip
end

local function clear(tooltip)
  for _, line in ipairs(tooltip.lines) do
    line.left:SetText("")
    line.right:SetText("")
  end
  tooltip.lines = {}
  tooltip.ui:runScript(tooltip, "OnTooltipCleared")
end

local function fitAndShow(tooltip)
  local width = tooltip.minimumWidth
  for _, line in ipairs(tooltip.lines) do
    width = math.max(width, line.left:GetWidth() + COLUMN_GAP + line.right:GetWidth() + 2 * PADDING)
  end
  tooltip.handle:SetSize(width, #tooltip.lines * Widgets.LINE_HEIGHT + 2 * PADDING)
  tooltip.handle:Show()
end

----------------------------------------------------------------------------------------------------

local Tooltips = {}
Tooltips.__index = Tooltips

--- Creates the tooltips of a session, and puts what addons know of them into its globals.
function Tooltips.new(ui)
  local self = setmetatable({
    ui = ui, postCalls = {},
    main = newTooltip(ui, "GameTooltip"), comparison = newTooltip(ui, "ShoppingTooltip1"),
  }, Tooltips)
  local globals = ui.globals
  globals.Enum = { TooltipDataType = { Item = ITEM_DATA_TYPE } }
  globals.TooltipDataProcessor = {
    AddTooltipPostCall = function(dataType, postCall)
      if dataType == ITEM_DATA_TYPE then table.insert(self.postCalls, postCall) end
    end,
  }
  globals.C_Container = {
    GetContainerItemInfo = function(bag, slot)
      return bag == BAG and slot == SLOT and self.inBag or nil
    end,
  }
  function globals.C_Item.GetItemLinkByGUID(guid)
    return guid == GUID and self.inBag and self.inBag.hyperlink or nil
  end
  return self
end

--- Shows the tooltip of a good, and returns its lines as { left, right }. By default it is that of
--- a link; `how.stack` shows a bag slot with so many, `how.bare` an item id without any link, and
--- `how.comparison` a comparison tooltip.
function Tooltips:show(good, how)
  local tooltip = how.comparison and self.comparison or self.main
  local data = { type = ITEM_DATA_TYPE, id = good.id }
  if how.stack then
    data.guid, self.inBag = GUID, { stackCount = how.stack, hyperlink = good.link }
    tooltip.source = { getterName = "GetBagItem", getterArgs = { BAG, SLOT } }
  else
    data.hyperlink = not how.bare and good.link or nil
    tooltip.source = { getterName = how.bare and "GetItemByID" or "GetHyperlink", getterArgs = {} }
  end

  clear(tooltip)
  Tooltip.AddLine(tooltip, good.name)
  for _, postCall in ipairs(self.postCalls) do self.ui.protect(postCall, tooltip.handle, data) end
  fitAndShow(tooltip)

  local lines = {}
  for i, line in ipairs(tooltip.lines) do
    lines[i] = { left = line.left:GetText(), right = line.right:GetText() }
  end
  return lines
end

function Tooltips:hide()
  self.main.handle:Hide()
  self.comparison.handle:Hide()
end

return Tooltips
