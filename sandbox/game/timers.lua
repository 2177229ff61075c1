-- Callbacks that wait for the game's clock.

local Timers = {}
Timers.__index = Timers

function Timers.new()
  return setmetatable({ waiting = {} }, Timers)
end

function Timers:add(due, callback)
  local position = #self.waiting + 1
  while position > 1 and self.waiting[position - 1].due > due do position = position - 1 end
  table.insert(self.waiting, position, { due = due, callback = callback })
end

--- Hands the callbacks that are due to `run`, earliest first. Those that they add in turn wait for
--- the next frame, whatever their delay.
function Timers:runDue(now, run)
  local count = 0
  while self.waiting[count + 1] and self.waiting[count + 1].due <= now do count = count + 1 end
  for _ = 1, count do run(table.remove(self.waiting, 1).callback) end
end

return Timers
