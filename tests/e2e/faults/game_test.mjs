// The game comes late, moves about and goes away, and the companion keeps up with it.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { until } from '../../../sandbox/lib/sandbox.mjs';
import { expectPricesInGame, expectUploaded, scenario, startPaired } from '../support/scenario.mjs';

/** A house whose first pass outlasts the five seconds between two looks for the window. */
const LARGE = { auctions: 8000 };

const partOfABook = ({ game }) => game.receiving?.held > 5;

const GAME_TITLE = 'World of Warcraft';

/** What the companion says when it reads the strip in the corner of a window at (0, 50). */
const IN_THE_WINDOW = 'capturing the strip found_window=true search=(0, 50, 512, 114)';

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

  it('is read a little way down the screen before its window is found, and then in it', scenario(
    async (sandbox) => {
      // Until the companion finds the window, it looks in the screen's corner and finds the strip
      // there, with its bulk rows reaching out of the corner. Once it finds the window, it moves
      // there when the book in flight has come.
      const { companion } = sandbox;
      await startPaired(sandbox);
      const game = await sandbox.startGame({ x: 0, y: 50, title: 'Untitled', ...LARGE });
      await sandbox.scan(async () => {
        await companion.waitFor(partOfABook);
        await game.command(`title ${GAME_TITLE}`);
      });
      await expectUploaded(sandbox);
      await until('the move to the window', () => companion.log().includes(IN_THE_WINDOW));
      assert.doesNotMatch(companion.log(), /gave up .*: its capture session ended/);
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
