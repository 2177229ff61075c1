-- Where anchors and scale put a region. Places are in screen units, from the bottom-left corner of
-- a screen that is 768 units high whatever its size in pixels.

local Layout = { SCREEN_HEIGHT = 768 }

--- How far along a region's width and height each anchor point lies.
Layout.POINTS = {
  TOPLEFT = { 0, 1 }, TOP = { 0.5, 1 }, TOPRIGHT = { 1, 1 },
  LEFT = { 0, 0.5 }, CENTER = { 0.5, 0.5 }, RIGHT = { 1, 0.5 },
  BOTTOMLEFT = { 0, 0 }, BOTTOM = { 0.5, 0 }, BOTTOMRIGHT = { 1, 0 },
}

Layout.X, Layout.Y = 1, 2

function Layout.scaleOf(region)
  local inherited = region.parent and not region.ignoresParentScale
  return region.scale * (inherited and Layout.scaleOf(region.parent) or 1)
end

--- The places that the region's anchors give its start, its middle and its end along an axis.
local function pinned(region, axis, scale)
  local start, middle, finish
  for _, anchor in ipairs(region.anchors) do
    local targetStart, targetLength = Layout.span(anchor.target, axis)
    if targetStart then
      local place = targetStart + targetLength * Layout.POINTS[anchor.targetPoint][axis]
        + anchor.offset[axis] * scale
      local share = Layout.POINTS[anchor.point][axis]
      if share == 0 then start = place elseif share == 1 then finish = place else middle = place end
    end
  end
  return start, middle, finish
end

--- The region's start and length along an axis; nil while its anchors do not place it.
function Layout.span(region, axis)
  if region.isScreen then return 0, region.size[axis] end
  local scale = Layout.scaleOf(region)
  local start, middle, finish = pinned(region, axis, scale)
  local length = start and finish and finish - start or region.size[axis] * scale
  start = start or finish and finish - length or middle and middle - length / 2
  return start, start and length
end

return Layout
