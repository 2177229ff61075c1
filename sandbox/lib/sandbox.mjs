// The companion with everything around it: a folder, a service, a display and the game.

import { startService } from '../service/service.mjs';
import { Companion } from './companion.mjs';
import { startVirtualDisplay } from './display.mjs';
import { Folder } from './folder.mjs';
import { Game } from './game.mjs';

export { LIVE_FEATURES } from '../service/service.mjs';
export { until } from './wait.mjs';

/** The markets that the default settings follow. The game's player trades in the first. */
export const MARKETS = ['forever.normal.alliance.us', 'forever.normal.horde.us'];

/** The strip is one-way, and a starved machine can miss a frame in both of its passes. */
const SCAN_ATTEMPTS = 5;

const hasSentBook = ({ addon }, before) =>
  addon.lastBookAt > before.addon.lastBookAt && addon.phase === 0 && addon.transfer === null;

export class Sandbox {
  folder = new Folder();
  service;
  display;
  companion;
  /** The game that was started last. */
  game;

  /**
   * Sets the scene, and leaves starting the companion and the game to the caller.
   *
   * - `service`: the service's settings, such as `features`.
   * - `display`: one to use, or null for none. By default it gets a virtual one of its own.
   * - `installed`: false for a machine without the game.
   * - `env`: further variables for the companion.
   */
  static async create({ service, display, installed = true, env } = {}) {
    const sandbox = new Sandbox();
    const { folder } = sandbox;
    sandbox.display = display === undefined ? await startVirtualDisplay() : display;
    sandbox.service = await startService(service);
    sandbox.companion = new Companion({ folder, display: sandbox.display, env });
    folder.configure(sandbox.service.origin);
    if (installed) folder.installGame();
    return sandbox;
  }

  /** Starts the game once the companion has put both addons in place. */
  async startGame(options) {
    await this.companion.waitFor(({ addon }) => addon.state === 'ours' && addon.app_folder);
    await this.game?.kill();
    this.game = await Game.start({ display: this.display, addons: this.folder.addons, ...options });
    return this.game;
  }

  /**
   * Has the game scan its auction house, and gives the status once the book has been read.
   * `meanwhile` runs as each attempt begins, and is given its number.
   */
  async scan(meanwhile = () => {}) {
    for (let attempt = 0; attempt < SCAN_ATTEMPTS; attempt++) {
      const before = await this.companion.waitFor(({ game }) => game.strip === 'live');
      const wasRead = ({ scans }) => scans.books > before.scans.books;
      await this.game.scanAgain();
      await meanwhile(attempt);
      const status = await this.companion.waitFor(
        (status) => wasRead(status) || hasSentBook(status.game, before.game),
      );
      if (wasRead(status)) return status;
    }
    throw new Error(`none of ${SCAN_ATTEMPTS} scans was read off the screen`);
  }

  /** Has the prices downloaded and written now, and not within the hour. Gives the status. */
  async refreshPrices() {
    const { now } = await this.companion.saveSettings({});
    return this.companion.waitFor(({ feed }) => feed.written > now && !feed.error);
  }

  /** Pairs the device as a player does: asks the companion for a code, and confirms it. */
  async pair() {
    const { code } = await this.companion.call('POST', 'pair');
    await this.service.control('confirm-pairing', { code });
    return this.companion.waitFor(
      ({ pairing, server }) => pairing?.state === 'paired' && server.paired,
    );
  }

  /** Ends every process and removes the folder. */
  async close() {
    await Promise.all([this.companion.kill(), this.game?.kill()]);
    await Promise.all([this.service.close(), this.display?.stop()]);
    this.folder.remove();
  }
}

/** Runs `use` with a sandbox made from `options`, and closes it whatever happens. */
export async function withSandbox(options, use) {
  const sandbox = await Sandbox.create(options);
  try {
    return await use(sandbox);
  } finally {
    await sandbox.close();
  }
}
