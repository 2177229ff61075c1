-- Adds the "Auction house" block to item tooltips. Text goes in through the tooltip's own line
-- functions; graphs are frames of ours laid over blank lines. Nothing of the game's is written to
-- or replaced, since that would taint its secure code.

local _, ns = ...

local Tip, Links = ns.Tip, ns.Links

local WHITE_TEXTURE = "Interface\\Buttons\\WHITE8X8"
local LABEL_FONT = "GameFontHighlightSmall"
local DIVIDER_COLOR = { 0.4, 0.4, 0.45 }
local LINE_H = 14
local MIN_WIDTH = 220 -- of a tooltip with a graph
local RIGHT_INSET = 10

----------------------------------------------------------------------------------------------------
-- Drawing a graph. An overlay is { frame, textures, hi, lo, graph, data }.

local function showTexture(texture, color, alpha)
  texture:ClearAllPoints()
  texture:SetVertexColor(color[1], color[2], color[3], alpha)
  texture:Show()
  return texture
end

local function drawDivider(overlay)
  showTexture(overlay.textures[1], DIVIDER_COLOR, 0.8):SetAllPoints(overlay.frame)
end

local function drawSpark(overlay, width)
  local bars, lo, hi = Tip.spark(Tip.series(overlay.data), width - Tip.LABEL_W, Tip.SPARK_H)
  if not bars then return end
  for i, bar in ipairs(bars) do
    local texture = showTexture(overlay.textures[i], bar.last and Tip.GOLD or Tip.BLUE, 0.9)
    texture:SetPoint("BOTTOMLEFT", overlay.frame, "BOTTOMLEFT", bar.x, 0)
    texture:SetSize(bar.w, bar.h)
  end
  overlay.hi:SetText(Tip.short(hi))
  overlay.lo:SetText(Tip.short(lo))
end

local function drawRange(overlay, width)
  showTexture(overlay.textures[1], Tip.WHITE, 0.18):SetAllPoints(overlay.frame)
  local x = Tip.rangeTicks(overlay.data, width).lowest
  if not x then return end
  local tick = showTexture(overlay.textures[2], Tip.WHITE, 1)
  tick:SetPoint("LEFT", overlay.frame, "LEFT", x, 0)
  tick:SetSize(Tip.TICK_W, Tip.RANGE_H + 4)
end

local GRAPHS = {
  divider = { draw = drawDivider, height = 1, textures = 1 },
  spark = { draw = drawSpark, height = Tip.SPARK_H, textures = 14, widens = true },
  range = { draw = drawRange, height = Tip.RANGE_H, textures = 2, widens = true },
}

local function redraw(overlay)
  for _, texture in ipairs(overlay.textures) do texture:Hide() end
  overlay.hi:SetText("")
  overlay.lo:SetText("")
  if overlay.graph then overlay.graph.draw(overlay, ns.plain(overlay.frame:GetWidth()) or 0) end
end

----------------------------------------------------------------------------------------------------
-- Overlays. The game never frees a frame, so they are pooled.

local pool = {}
local states = setmetatable({}, { __mode = "k" }) -- tooltip to { overlays, hooked, wide }

local function newLabel(frame, point, y)
  local label = frame:CreateFontString(nil, "OVERLAY", LABEL_FONT)
  label:SetPoint(point, frame, point, 0, y)
  label:SetTextColor(unpack(Tip.GREY))
  return label
end

local function newOverlay()
  local frame = CreateFrame("Frame")
  local overlay = {
    frame = frame, textures = {},
    hi = newLabel(frame, "TOPRIGHT", 2), lo = newLabel(frame, "BOTTOMRIGHT", -2),
  }
  -- The tooltip finds its width only after every addon has added its lines.
  frame:SetScript("OnSizeChanged", function() ns.try("tooltip", redraw, overlay) end)
  return overlay
end

local function takeOverlay(graph, data)
  local overlay = table.remove(pool) or newOverlay()
  for i = #overlay.textures + 1, graph.textures do
    overlay.textures[i] = overlay.frame:CreateTexture(nil, "ARTWORK")
    overlay.textures[i]:SetTexture(WHITE_TEXTURE)
  end
  overlay.graph, overlay.data = graph, data
  return overlay
end

local function release(tooltip)
  local state = states[tooltip]
  while #state.overlays > 0 do
    local overlay = table.remove(state.overlays)
    overlay.graph, overlay.data = nil, nil
    overlay.frame:Hide()
    overlay.frame:ClearAllPoints()
    overlay.frame:SetParent(nil)
    table.insert(pool, overlay)
  end
  if state.wide then tooltip:SetMinimumWidth(0) end
  state.wide = false
end

local function onTooltipEmptied(tooltip)
  ns.try("tooltip", release, tooltip)
end

local function hook(tooltip)
  tooltip:HookScript("OnHide", onTooltipEmptied)
  tooltip:HookScript("OnTooltipCleared", onTooltipEmptied)
  return true
end

local function stateOf(tooltip)
  if not states[tooltip] then
    states[tooltip] = { overlays = {}, hooked = ns.try("HookScript", hook, tooltip) }
  end
  return states[tooltip]
end

local function nameOf(tooltip)
  return ns.typed("string", ns.try("GetName", tooltip.GetName, tooltip))
end

local function lastLeftLine(tooltip)
  local name = nameOf(tooltip)
  local count = ns.typed("number", ns.try("NumLines", tooltip.NumLines, tooltip))
  return name and count and _G[name .. "TextLeft" .. count]
end

local function addGraph(tooltip, graph, lines, data)
  for _ = 1, lines do tooltip:AddLine(" ") end
  local anchor = lastLeftLine(tooltip)
  local state = anchor and stateOf(tooltip)
  -- Without the hooks, the graph would stay behind on the next item's tooltip.
  if not (state and state.hooked) then return end

  local overlay = takeOverlay(graph, data)
  table.insert(state.overlays, overlay)
  local frame = overlay.frame
  frame:SetParent(tooltip)
  frame:SetFrameLevel(tooltip:GetFrameLevel() + 2)
  frame:SetPoint("BOTTOMLEFT", anchor, "BOTTOMLEFT", 0, (lines * LINE_H - graph.height) / 2)
  frame:SetPoint("RIGHT", tooltip, "RIGHT", -RIGHT_INSET, 0)
  frame:SetHeight(graph.height)
  redraw(overlay)
  frame:Show()
  if graph.widens and not state.wide then
    tooltip:SetMinimumWidth(MIN_WIDTH)
    state.wide = true
  end
end

----------------------------------------------------------------------------------------------------
-- The block

local function addText(tooltip, line)
  local r, g, b = unpack(line.leftColor)
  if line.right then
    tooltip:AddDoubleLine(line.left, line.right, r, g, b, unpack(line.rightColor))
  else
    tooltip:AddLine(line.left, r, g, b)
  end
end

local function money(copper)
  local coinText = ns.api("C_CurrencyInfo.GetCoinTextureString") or ns.api("GetCoinTextureString")
  return coinText and ns.typed("string", ns.try("GetCoinTextureString", coinText, copper))
    or Tip.coins(copper)
end

local function isComparison(tooltip)
  return ns.plain(tooltip.isShopping) or (nameOf(tooltip) or ""):find("ShoppingTooltip", 1, true)
end

local function nonEmpty(text)
  return text ~= "" and text or nil
end

--- The link of the very item shown. Only the link by its GUID is sure to carry its suffix.
local function linkOf(data)
  local guid = ns.plain(data.guid)
  return guid and nonEmpty(ns.ask("string", "C_Item.GetItemLinkByGUID", guid))
    or nonEmpty(ns.typed("string", data.hyperlink))
end

--- The size of the stack when the tooltip shows a bag slot, else nil. A tooltip that cannot tell
--- what filled it shows no bag slot.
local function stackCount(tooltip)
  local source = ns.typed("table",
    ns.tryIfPresent("GetProcessingTooltipInfo", tooltip.GetProcessingTooltipInfo, tooltip))
  local slot = source and ns.plain(source.getterName) == "GetBagItem"
    and ns.typed("table", source.getterArgs)
  local item = slot and ns.ask("table", "C_Container.GetContainerItemInfo", slot[1], slot[2])
  return item and ns.typed("number", item.stackCount) or nil
end

local function entryOf(data)
  local link = linkOf(data)
  local id = ns.typed("number", data.id) or link and tonumber(link:match("item:(%d+)") or "")
  local _, suffix = Links.parse(link)
  return id and ns.PriceOf(id, suffix)
end

local function addBlock(tooltip, data)
  if not ns.typed("table", data) or isComparison(tooltip) then return end
  local entry = entryOf(data)
  if not entry then return end
  local now = ns.ServerTime()
  local age = now and entry.at > 0 and Tip.ago(now - entry.at) or nil
  local shift = ns.ask("boolean", "IsShiftKeyDown")

  ns.try("tooltip", addGraph, tooltip, GRAPHS.divider, 1)
  for _, line in ipairs(Tip.auction(entry, money, age, stackCount(tooltip), shift)) do
    if line.graph then
      ns.try("tooltip", addGraph, tooltip, GRAPHS[line.graph], line.lines, entry)
    else
      addText(tooltip, line)
    end
  end
end

local POST_CALL_API = "TooltipDataProcessor.AddTooltipPostCall"
local itemType = Enum and Enum.TooltipDataType and Enum.TooltipDataType.Item
if itemType and ns.api(POST_CALL_API) then
  ns.try("TooltipDataProcessor", ns.api(POST_CALL_API), itemType, function(tooltip, data)
    ns.try("tooltip", addBlock, tooltip, data)
  end)
else
  ns.missing.TooltipDataProcessor = true
end
