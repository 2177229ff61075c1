// The program is killed outright while it works. It must start again with nothing lost.

import assert from 'node:assert/strict';
import { watch } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from '../../../sandbox/lib/sandbox.mjs';
import { bookOnDisk, pricesOnDisk, queueFolder, staleMinutesOnDisk } from '../support/files.mjs';
import {
  LONG, MARKET, expectCleanRun, expectPricesInGame, expectUploaded, scenario, startPaired,
} from '../support/scenario.mjs';

/** Enough to make writing the prices take a while. */
const KEYS = 5000;
const KILLS_A_MOMENT = LONG ? 8 : 1;
const LONGEST_ROUND_MS = 2500;
/** Short enough for the prices to be stale again, and so for the addon to scan, at each visit. */
const STALE_MINUTES = [6, 7, 8, 9, 10];

/**
 * Runs `provoke`, and kills the program the instant that it touches a file of the folder whose
 * name matches. Left to chance, a kill would hardly ever fall between the steps of a write.
 */
async function killOnTouch({ companion }, folder, pattern, provoke) {
  let killed;
  const watcher = watch(folder, (_, name) => {
    if (pattern.test(name)) killed ??= companion.kill();
  });
  try {
    await provoke().catch((error) => assert.ok(killed, error));
    await until(`a write of ${pattern} in ${folder}`, () => killed !== undefined);
    await killed;
  } finally {
    watcher.close();
  }
}

const duringScan = (subfolder, pattern) => (sandbox) =>
  killOnTouch(sandbox, join(queueFolder(sandbox), subfolder), pattern, () => sandbox.scan());

/** Each does some work and kills the program in it. `save` saves a new setting. */
const MOMENTS = {
  'at a random moment': async ({ companion, game }, save) => {
    await game.scanAgain();
    await sleep((Math.random() * LONGEST_ROUND_MS) / 2);
    await save();
    await sleep((Math.random() * LONGEST_ROUND_MS) / 2);
    await companion.kill();
  },
  'writing a book': duringScan('books', /\.tmp$/),
  'between a book and its index': duringScan('books', /\.gz$/),
  'writing the index': duringScan('.', /\.tmp$/),
  'awaiting the answer to an upload': async (sandbox) => {
    const { companion, service } = sandbox;
    const upload = { method: 'POST', path: '/api/v1/ah/books' };
    await service.control('clear-requests');
    await service.control('fault', { ...upload, kind: 'stall' });
    await sandbox.scan();
    await service.control('requests', { ...upload, atLeast: 1 });
    await companion.kill();
    await service.control('clear-faults');
  },
  'writing the settings': (sandbox, save) =>
    killOnTouch(sandbox, sandbox.folder.config, /^config/, save),
  'writing the prices': (sandbox, save) =>
    killOnTouch(sandbox, dirname(sandbox.folder.pricesFile), /^Prices/, save),
};

/** A setting that changes with each save. The file may hold `allowed` values only. */
function changingSetting(companion) {
  let saves = 0;
  const setting = {
    allowed: [],
    async save() {
      const minutes = STALE_MINUTES[saves++ % STALE_MINUTES.length];
      setting.allowed.push(minutes);
      await companion.saveSettings({ scan: { staleMinutes: minutes } });
      setting.allowed = [minutes];
    },
  };
  return setting;
}

async function expectRecovery(sandbox, setting) {
  const { companion, service, game } = sandbox;
  expectCleanRun(sandbox);
  const minutes = staleMinutesOnDisk(sandbox);
  assert.ok(setting.allowed.includes(minutes), `${minutes} is none of ${setting.allowed}`);
  assert.deepEqual(pricesOnDisk(sandbox).map((count) => count >= KEYS), [true, true]);
  const book = bookOnDisk(sandbox, MARKET);
  assert.ok(book.at >= book.indexed.at, 'the index names a book that was never stored');

  // A reload ends the transfer, so that the disk is the only place to get the book from.
  await game.command('reload');
  await companion.start();
  const isUploaded = async () =>
    (await service.control('books')).some(({ at, text }) => at > book.at || text === book.text);
  const status = await companion.waitFor(
    async ({ feed, queue }) => feed.written && queue.books === 0 && (await isUploaded()),
  );
  assert.equal(status.config.scan.staleMinutes, minutes);
  assert.ok(status.server.paired);
  await until('the index to be current', () => !bookOnDisk(sandbox, MARKET).indexed.pending);
}

test('a killed program starts again with whole files and its book', scenario(async (sandbox) => {
  const { companion } = sandbox;
  await startPaired(sandbox, KEYS);
  const game = await sandbox.startGame();
  const setting = changingSetting(companion);
  await setting.save();
  await sandbox.scan();
  await expectUploaded(sandbox);

  let seed = 1;
  for (let round = 0; round < KILLS_A_MOMENT; round++) {
    for (const [moment, workAndKill] of Object.entries(MOMENTS)) {
      try {
        await game.command(`restock ${++seed}`);
        await workAndKill(sandbox, setting.save);
        await expectRecovery(sandbox, setting);
      } catch (cause) {
        throw new Error(`killed ${moment}: ${cause.message}`, { cause });
      }
    }
  }

  await sandbox.scan();
  await expectUploaded(sandbox);
  await sandbox.refreshPrices();
  await expectPricesInGame(sandbox);
}));
