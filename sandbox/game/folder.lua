-- The folders that addons and saved variables are kept in (see addons.lua).

local Folder = {}

function Folder.readFile(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local text = file:read("*a")
  file:close()
  return text
end

--- A folder on disk. Lua cannot list one, so `subfoldersOf(path)` has to be handed in.
function Folder.onDisk(root, subfoldersOf)
  return {
    list = function() return subfoldersOf(root) end,
    read = function(path) return Folder.readFile(root .. "/" .. path) end,
    write = function(path, text)
      local file = assert(io.open(root .. "/" .. path, "wb"))
      assert(file:write(text))
      assert(file:close())
    end,
  }
end

--- A folder that is the table `files`, from paths to texts.
function Folder.inMemory(files)
  return {
    list = function()
      local names, seen = {}, {}
      for path in pairs(files) do
        local name = path:match("^([^/]+)/")
        if name and not seen[name] then names[#names + 1], seen[name] = name, true end
      end
      return names
    end,
    read = function(path) return files[path] end,
    write = function(path, text) files[path] = text end,
  }
end

return Folder
