-- Secret values: what the game hands an addon in place of a value that it may not look at.

local Secret = {}

local prototype = newproxy(true)
local metatable = getmetatable(prototype)
for _, event in ipairs({
  "__add", "__sub", "__mul", "__div", "__mod", "__pow", "__unm", "__concat", "__len", "__lt",
  "__le", "__index", "__newindex", "__call", "__tostring",
}) do
  metatable[event] = function() error("attempt to use a secret value", 2) end
end

--- A value that raises an error whenever it is computed with.
function Secret.new()
  return newproxy(prototype)
end

function Secret.is(value)
  return getmetatable(value) == metatable
end

return Secret
