// Usage: node sandbox/run.mjs [--once]
// Follows one auction house scan from the game's screen to the service and back into a tooltip.

import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { relative } from 'node:path';
import { leave } from './lib/cleanup.mjs';
import { usersDisplay } from './lib/display.mjs';
import { LIVE_FEATURES, MARKETS, Sandbox, until } from './lib/sandbox.mjs';

const [MARKET] = MARKETS;

async function start({ companion, folder, service }) {
  await companion.start();
  console.log(`The companion's page is at ${companion.address}`);
  console.log(`Its service is at ${service.origin}, and its files are in ${folder.path}\n`);
}

async function installAddon({ companion, folder }) {
  const { addon } = await companion.waitFor(({ addon }) => addon.state === 'ours');
  return `version ${addon.version} in ${relative(folder.path, addon.addons_dir)}`;
}

async function readScan(sandbox) {
  const game = await sandbox.startGame();
  const { scans } = await sandbox.scan();
  assert.equal(scans.last_book_auctions, (await game.command('auctions')).length);
  return `${scans.last_book_auctions} auctions`;
}

async function pairDevice(sandbox) {
  const { pairing } = await sandbox.pair();
  return `with the code ${pairing.code}`;
}

async function uploadBook({ companion, service }) {
  await companion.waitFor(({ queue }) => queue.last_answer?.credited);
  const [book] = await service.control('books', { market: MARKET });
  return `${book.entries.length} entries of ${book.market}`;
}

async function writePrices({ companion, folder }) {
  // The file is rewritten once a minute at most. Saving the settings spares us that wait.
  await companion.saveSettings({});
  const keysIn = ({ markets }) => markets.find(({ id }) => id === MARKET)?.keys;
  const { feed } = await companion.waitFor(({ feed }) => keysIn(feed) > 0);
  return `${keysIn(feed)} prices, ${statSync(folder.pricesFile).size} bytes`;
}

async function showTooltip({ game }) {
  await game.command('reload');
  const { offer, lines } = await game.checkTooltip();
  const heading = `the scan's lowest price was ${offer.lowest} copper`;
  return [heading, ...lines.filter((line) => line.trim())].join('\n      | ');
}

/** Each gives what it saw, or throws. */
const STEPS = [
  ['addon installed', installAddon],
  ['scan read off the screen', readScan],
  ['device paired', pairDevice],
  ['book uploaded', uploadBook],
  ['Prices.lua written', writePrices],
  ['tooltip after the reload', showTooltip],
];

async function attempt(step, action) {
  try {
    return await action();
  } catch (error) {
    return leave(1, `FAILED ${step}: ${error.message}`);
  }
}

const settings = { service: { features: LIVE_FEATURES }, display: usersDisplay() };
const sandbox = await attempt('sandbox set up', () => Sandbox.create(settings));
await attempt('companion started', () => start(sandbox));
for (const [step, action] of STEPS) {
  console.log(`  ok  ${step}: ${await attempt(step, () => action(sandbox))}`);
}

if (process.argv.includes('--once')) {
  await attempt('companion stopped', () => sandbox.companion.stop());
  await sandbox.close();
} else {
  console.log(`\nStill running: open ${sandbox.companion.address}, or press Ctrl-C to stop.`);
  const stillRunning = () => sandbox.companion.child.mustBeRunning();
  const forever = { timeoutMs: Infinity, pollMs: 1000 };
  await attempt('companion running', () => until('Ctrl-C', stillRunning, forever));
}
