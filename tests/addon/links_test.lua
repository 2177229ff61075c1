local Folder = require("sandbox.game.folder")
local Links = require("tests.addon.support.addon").core().Links

describe("an item link", function()
  it("gives its suffix by the first bonus list that has one, else by the classic field", function()
    for body, expected in pairs({
      ["25"] = { 25, 0, nil, 0 },
      ["25::::::-5"] = { 25, -5, "classic", 0 },
      ["25::::::40000"] = { 25, 0, nil, 0 },
      ["25::::::7::::::0:12688"] = { 25, 7, "classic", 0 },
      ["25::::::7::::::3:1:12720:12688"] = { 25, 14299, "bonus", 3 },
      ["25::::::::::::1:1:12688"] = { 25, 0, nil, 1 },
      ["25::::::::::::20" .. (":1"):rep(16) .. ":12688"] = { 25, 0, nil, 16 },
      ["0::::::7"] = {},
      ["x25"] = {},
    }) do
      assert.same(expected, { Links.parse("|cffffffff|Hitem:" .. body .. "|h[A]|h|r") }, body)
    end
    assert.is_nil(Links.parse(nil))
  end)

  it("is told from a battle pet's", function()
    assert.is_nil(Links.parse("|Hbattlepet:39:1|h"))
    assert.equal(39, Links.petSpecies("|Hbattlepet:39:1|h"))
    assert.is_nil(Links.petSpecies("|Hbattlepet:0:1|h") or Links.petSpecies("|Hitem:39|h"))
  end)

  it("is looked up in whichever suffix table is passed", function()
    assert.equal(8, Links.bonusSuffix(7, { bonusSuffix = { 5, 6, 7, 8 } }))
    assert.is_nil(Links.bonusSuffix(7, { [7] = "8" }))
    assert.equal(14334, Links.bonusSuffix(13784))
  end)
end)

describe("scripts/suffixes", function()
  it("writes the suffix table from bonus data, the lowest priority value winning", function()
    local input, output = os.tmpname(), os.tmpname()
    finally(function() os.remove(input); os.remove(output) end)
    local csv = assert(io.open(input, "wb"))
    csv:write(table.concat({
      '"ID","Value_0","Value_1","ParentItemBonusListID","Type"',
      "1,14334,0,13784,5", "2,9,2,12688,5", "3,14296,1,12688,5", "4,8,3,12688,5", "5,7,0,12688,2",
      "6,14299,0,12691,5", "7,14299,0,12720,5", "8,14328,0,12748,5", "9,14328,0,12749,5",
      "10,6,0,500,1",
    }, "\r\n"))
    csv:close()
    assert.equal(0, os.execute(("scripts/suffixes '%s' '%s' >/dev/null"):format(input, output)))
    local ns = {}
    assert(loadstring(Folder.readFile(output)))("Quillvane", ns)
    assert.same({
      [12688] = 14296, [12691] = 14299, [12720] = 14299, [12748] = 14328, [12749] = 14328,
      [13784] = 14334,
    }, ns.Suffixes)
  end)
end)
