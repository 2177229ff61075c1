// A throwaway folder that holds a player's settings and an install of the game.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { atExit } from './cleanup.mjs';

const FLAVOR = '_classic_beta_';

export class Folder {
  path = mkdtempSync(join(tmpdir(), 'quillvane-'));
  /** The companion's configuration folder, when APPDATA is `path`. */
  config = join(this.path, 'quillvane');
  configFile = join(this.config, 'config.toml');
  gameRoot = join(this.path, 'World of Warcraft');
  addons = join(this.gameRoot, FLAVOR, 'Interface', 'AddOns');
  pricesFile = join(this.addons, 'Quillvane_App', 'Prices.lua');

  #withdraw = atExit(() => this.remove());

  /** Makes what the companion takes for an install. It has no AddOns folder yet. */
  installGame(flavor = FLAVOR) {
    mkdirSync(join(this.gameRoot, flavor), { recursive: true });
    writeFileSync(join(this.gameRoot, flavor, 'Wow.exe'), '');
  }

  /** Writes settings that name this service and `gameRoot`, and leave the port to the system. */
  configure(server) {
    const wow = `[wow]\nroot = ${JSON.stringify(this.gameRoot)}\ninstall = true\n`;
    mkdirSync(this.config, { recursive: true });
    writeFileSync(this.configFile, `server = "${server}"\nport = 0\n\n${wow}`);
  }

  remove() {
    // A program that has only just been killed may still finish a write.
    rmSync(this.path, { recursive: true, force: true, maxRetries: 5 });
    this.#withdraw();
  }
}
