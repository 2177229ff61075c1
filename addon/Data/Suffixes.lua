-- The suffix ("... of the Bear") that each bonus list gives an item: bonus list id to suffix id.
-- Written by scripts/suffixes from the game's item bonus data; do not edit.

local _, ns = ...

ns.Suffixes = {
  [12688] = 14296,
  [12691] = 14299,
  [12720] = 14299,
  [12748] = 14328,
  [12749] = 14328,
  [13784] = 14334,
}
