-- Loads addons from an AddOns folder by their tables of contents, and keeps their saved variables.
--
-- A folder is anything with `list()` (the names of its subfolders), `read(path)` (nil for no such
-- file) and `write(path, text)`.

local Addons = {}

local function namesIn(text)
  local names = {}
  for name in (text or ""):gmatch("[^,%s]+") do names[#names + 1] = name end
  return names
end

local function parseToc(name, text)
  local fields, files = {}, {}
  for line in text:gmatch("[^\r\n]+") do
    local key, value = line:match("^##%s*(.-)%s*:%s*(.-)%s*$")
    if key then
      fields[key] = value
    elseif line:find("^%s*[^#%s]") then
      files[#files + 1] = name .. "/" .. line:match("^%s*(.-)%s*$"):gsub("\\", "/")
    end
  end
  return {
    name = name, files = files, savedVariables = namesIn(fields.SavedVariables),
    dependencies = namesIn(fields.Dependencies or fields.RequiredDeps),
  }
end

--- The addons that can be loaded, by name but each behind its dependencies. A folder without a
--- table of contents of its own name is no addon.
function Addons.inLoadOrder(folder)
  local order, loadable = {}, {}
  local function visit(name)
    if loadable[name] ~= nil then return loadable[name] end
    loadable[name] = false
    local toc = folder.read(name .. "/" .. name .. ".toc")
    if not toc then return false end
    local addon = parseToc(name, toc)
    for _, dependency in ipairs(addon.dependencies) do
      if not visit(dependency) then return false end
    end
    order[#order + 1], loadable[name] = addon, true
    return true
  end

  local names = folder.list()
  table.sort(names)
  for _, name in ipairs(names) do visit(name) end
  return order
end

local function runFile(folder, path, globals, ...)
  local source = assert(folder.read(path), "Couldn't open " .. path)
  setfenv(assert(loadstring(source, "@" .. path)), globals)(...)
end

--- Runs an addon's files and then its saved variables. As in the game, a file that fails does not
--- stop the next.
function Addons.load(addon, folder, savedFolder, globals, protect)
  addon.namespace = {}
  for _, path in ipairs(addon.files) do
    protect(runFile, folder, path, globals, addon.name, addon.namespace)
  end
  local saved = addon.name .. ".lua"
  if savedFolder.read(saved) then protect(runFile, savedFolder, saved, globals) end
end

--- A value as Lua source.
function Addons.serialize(value)
  if type(value) == "string" then return ("%q"):format(value) end
  if type(value) == "number" then return ("%.17g"):format(value) end
  if type(value) == "boolean" then return tostring(value) end
  if type(value) ~= "table" then return "nil" end
  local fields = {}
  for key, field in pairs(value) do
    fields[#fields + 1] = ("[%s] = %s"):format(Addons.serialize(key), Addons.serialize(field))
  end
  table.sort(fields)
  return "{ " .. table.concat(fields, ", ") .. " }"
end

function Addons.save(addon, savedFolder, globals)
  local lines = {}
  for i, name in ipairs(addon.savedVariables) do
    lines[i] = ("%s = %s\n"):format(name, Addons.serialize(globals[name]))
  end
  if #lines > 0 then savedFolder.write(addon.name .. ".lua", table.concat(lines)) end
end

return Addons
