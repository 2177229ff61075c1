std = "lua51"
max_line_length = 100
include_files = { "addon/**/*.lua", "sandbox/**/*.lua", "tests/**/*.lua", "scripts/suffixes" }

-- What the game offers an addon: Lua without files or modules, and its own interface. Functions
-- that a client may lack are reached by name through `ns.api` and need no entry.
stds.game = {
  read_globals = {
    "assert", "error", "ipairs", "math", "next", "pairs", "pcall", "print", "select",
    "setmetatable", "string", "table", "tonumber", "tostring", "type", "unpack",
    "C_AuctionHouse", "CreateFrame", "Enum", "issecretvalue", "UIParent", "WorldFrame",
  },
  globals = { "_G", "SlashCmdList" },
}
stds.pure = {
  read_globals = {
    "error", "ipairs", "math", "next", "pairs", "select", "setmetatable", "string", "table",
    "tonumber", "type", "unpack",
  },
}

files["addon"] = {
  std = "game",
  globals = { "QuillvaneDB", "Quillvane_Prices", "SLASH_QUILLVANE1" },
}
files["addon/Core"] = { std = "pure", new_globals = {} }
files["tests/addon"] = { std = "+busted" }
