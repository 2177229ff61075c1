// Everything at once. Run under ThreadSanitizer, this is what looks for races between the workers.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { MARKETS, until } from '../../../sandbox/lib/sandbox.mjs';
import {
  LONG, expectPricesInGame, expectUploaded, scenario, startPaired,
} from '../support/scenario.mjs';

const SCANS = LONG ? 60 : 8;
const NAMES_WAIT_MS = 15_000;
const PAGE_FILES = ['', 'app.js', 'app.css'];

const pick = (list) => list[Math.floor(Math.random() * list.length)];

/** What goes on beside the scans: the longest pause between two turns in ms, and a turn. */
function disturbances({ companion, service }) {
  const change = (market, turn, options) =>
    service.control('change', { market, rows: [[1_000_000 + turn, 1 + turn, 1]], ...options });
  const loadPage = async () =>
    assert.equal((await companion.request('GET', pick(PAGE_FILES))).status, 200);
  const saveSettings = (turn) => companion.saveSettings({ scan: { staleMinutes: 5 + turn % 10 } });
  const startPairing = async () => {
    await companion.call('POST', 'pair');
    await companion.call('POST', 'pair/cancel');
  };
  return [
    [10, () => companion.status()],
    [10, () => companion.status()],
    [50, loadPage],
    [100, (turn) => change(pick(MARKETS), turn, { announce: turn % 7 > 0 })],
    [2000, () => service.control('checkpoint', { market: pick(MARKETS) })],
    [3000, () => service.control('drop-sockets', { market: pick(MARKETS) })],
    [2000, saveSettings],
    [2000, saveSettings],
    [1000, () => companion.call('POST', 'addon/install')],
    [2000, startPairing],
  ];
}

/** The addon sends its catalogue once after each reload, and the screen may drop it. */
function sendNames({ game, service }) {
  return until('the names to be uploaded', async () => {
    for (const line of ['reload', 'open', 'browse']) await game.command(line);
    return service.control('names', { atLeast: 1, timeoutMs: NAMES_WAIT_MS }).catch(() => false);
  });
}

async function browseAndScan(sandbox) {
  await sendNames(sandbox);
  for (let seed = 1; seed <= SCANS; seed++) {
    await sandbox.game.command(`restock ${seed}`);
    await sandbox.scan();
    await expectUploaded(sandbox);
  }
}

test('scans, uploads, prices, settings and the page go on at once', scenario(async (sandbox) => {
  await startPaired(sandbox, 2000);
  await sandbox.startGame();

  let scanning = true;
  const repeat = async ([longestPauseMs, act]) => {
    for (let turn = 0; scanning; turn++) {
      await act(turn);
      await sleep(Math.random() * longestPauseMs);
    }
  };
  const scans = browseAndScan(sandbox).finally(() => (scanning = false));
  await Promise.all([scans, ...disturbances(sandbox).map(repeat)]);

  await sandbox.refreshPrices();
  await expectPricesInGame(sandbox);
}));
