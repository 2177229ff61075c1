// The game comes late, moves about and goes away, and the companion keeps up with it.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { expectPricesInGame, expectUploaded, scenario, startPaired } from '../support/scenario.mjs';

/** A house whose first pass outlasts the five seconds between two looks for the window. */
const LARGE = { auctions: 8000 };

const partOfABook = ({ game }) => game.receiving?.held > 5;

describe('the game', { concurrency: true }, () => {
  it('is found when it is installed and started after the companion', scenario(async (sandbox) => {
    const { companion, folder } = sandbox;
    await companion.start();
    await sandbox.pair();
    const { game } = await companion.waitFor(({ addon, feed }) => addon.note && feed.error);
    assert.deepEqual([game.strip, game.addon], ['never', null]);

    folder.installGame();
    await companion.call('POST', 'addon/install');
    await companion.waitFor(({ feed }) => feed.written && !feed.error);
    await sandbox.startGame({ x: 200, y: 150 });
    await sandbox.scan();
    await expectUploaded(sandbox);
    await sandbox.refreshPrices();
    await expectPricesInGame(sandbox);
  }, { installed: false }));

  it('is read when it starts after the companion a little way down the screen', scenario(
    async (sandbox) => {
      // The companion looks in the screen's corner without the window, and finds the strip there
      // with its bulk rows reaching out of the corner.
      await startPaired(sandbox);
      await sandbox.startGame({ x: 0, y: 50 });
      await sandbox.scan();
      await expectUploaded(sandbox);
    },
  ));

  it('is followed when its window moves in mid-transfer', scenario(async (sandbox) => {
    await startPaired(sandbox);
    const game = await sandbox.startGame(LARGE);

    // What is missed meanwhile comes with the second pass.
    await sandbox.scan(async (attempt) => {
      await sandbox.companion.waitFor(partOfABook);
      await game.command(`move 301 ${attempt % 2 ? 7 : 207}`);
      await game.command('resize 800 500');
    });
    await expectUploaded(sandbox);
  }));

  it('leaves no half book behind when it is closed in mid-transfer', scenario(async (sandbox) => {
    const { companion, service } = sandbox;
    await startPaired(sandbox);
    const game = await sandbox.startGame(LARGE);
    await companion.waitFor(({ game }) => game.strip === 'live');
    await game.command('open');
    await companion.waitFor(partOfABook);
    await game.kill();
    const { scans, queue } = await companion.waitFor(({ game }) => game.strip !== 'live');
    assert.deepEqual([scans.books, queue.books], [0, 0]);

    await sandbox.startGame({ seed: 2, x: 40, y: 90 });
    await sandbox.scan();
    await expectUploaded(sandbox);
    assert.equal((await service.control('books')).length, 1);
  }));
});
