-- The addon under test: its pure files alone, or all of it in the simulated game.

local Folder = require("sandbox.game.folder")
local Game = require("sandbox.game.game")
local PricesFile = require("tests.addon.support.prices_file")

local Addon = {}

local TOC = assert(Folder.readFile("addon/Quillvane.toc"))

local function listedFiles()
  local paths = {}
  for path in TOC:gmatch("\n([%w\\]+%.lua)") do paths[#paths + 1] = path:gsub("\\", "/") end
  return paths
end

--- The shared table once the Core files and the suffix table are loaded, with no game around them.
function Addon.core()
  local ns = {}
  for _, path in ipairs(listedFiles()) do
    if path:find("^Core/") or path == "Data/Suffixes.lua" then
      assert(loadfile("addon/" .. path))("Quillvane", ns)
    end
  end
  return ns
end

local function addOnsFolder(options)
  local files = { ["Quillvane/Quillvane.toc"] = TOC }
  for _, path in ipairs(listedFiles()) do
    files["Quillvane/" .. path] = assert(Folder.readFile("addon/" .. path))
  end
  if options.app ~= false then
    files["Quillvane_App/Quillvane_App.toc"] = "## Dependencies: Quillvane\n\nPrices.lua\n"
    files["Quillvane_App/Prices.lua"] = PricesFile.source("Quillvane_AppPrices", options.app or {})
  end
  for path, text in pairs(options.files or {}) do files[path] = text end
  return Folder.inMemory(files)
end

--- A game that is logged in, and the addon's shared table. Besides the options of `Game.new`, `app`
--- holds fields for the desktop app's prices file (false for no desktop app) and `files` further
--- files of the AddOns folder. The profiler clock stands still unless one is given.
function Addon.login(options)
  options = options or {}
  options.addons, options.startTime = addOnsFolder(options), PricesFile.NOW
  options.auctions = options.auctions or 60
  options.profilerMs = options.profilerMs or function() return 0 end
  local game = Game.new(options)
  game:login()
  return game, game.loaded.Quillvane.namespace
end

--- What a slash command prints, as one text without the addon's prefix.
function Addon.say(game, command)
  game:takeChat()
  assert(game:slash(command))
  return (table.concat(game:takeChat(), "\n"):gsub("Quillvane: ", ""))
end

function Addon.assertContains(text, part)
  if not text:find(part, 1, true) then error(("no %q in:\n%s"):format(part, text), 2) end
end

return Addon
