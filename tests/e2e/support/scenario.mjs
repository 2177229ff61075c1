// What the tests share that put the whole program through faults.

import assert from 'node:assert/strict';
import { LIVE_FEATURES, MARKETS, withSandbox } from '../../../sandbox/lib/sandbox.mjs';

/** With QVN_LONG set, the tests repeat more and sit out the program's longest pauses. */
export const LONG = Boolean(process.env.QVN_LONG);

/** Where the game's player trades. */
export const [MARKET] = MARKETS;

/** The program's last run brought no panic, and no report from a sanitizer. */
export function expectCleanRun({ companion }) {
  assert.equal(companion.child.errors, '');
  assert.doesNotMatch(companion.log(), /panic: /);
}

/**
 * The body of a test that plays with a live account. However `play` treats the program, it must
 * never panic or break the service's rules, and must quit cleanly in the end.
 */
export function scenario(play, options = {}) {
  const settings = { service: { features: LIVE_FEATURES }, ...options };
  return () => withSandbox(settings, async (sandbox) => {
    await play(sandbox);
    await sandbox.companion.stop();
    expectCleanRun(sandbox);
    assert.deepEqual(await sandbox.service.control('violations'), []);
  });
}

/** Starts a companion that is paired and follows `keys` prices a market live. */
export async function startPaired(sandbox, keys = 100) {
  const { companion, service } = sandbox;
  for (const market of MARKETS) await service.control('seed', { market, keys });
  await companion.start();
  await sandbox.pair();
  await service.control('sockets', { atLeast: MARKETS.length });
  await companion.waitFor(({ feed }) => feed.live_connected && feed.written);
}

const sum = (list, amount) => list.reduce((total, element) => total + amount(element), 0);

/** Waits until the service has the book that was read last, and that is the house as it stands. */
export async function expectUploaded({ companion, service, game }, options) {
  const offers = await game.offers();
  const goods = sum(offers, (offer) => offer.quantity);
  const isTheHouse = ({ auctions, entries }) =>
    auctions === sum(offers, (offer) => offer.auctions) &&
    sum(entries, ([, , stack, , count]) => stack * count) === goods;

  await companion.waitFor(async ({ queue, scans }) => {
    const newest = (await service.control('books')).findLast(({ credited }) => credited);
    return queue.books === 0 && newest?.at === scans.last_book * 1000 && isTheHouse(newest);
  }, options);
}

/** The prices in the file must be those of the house as it is stocked now. */
export async function expectPricesInGame({ game }) {
  await game.command('reload');
  await game.checkTooltip();
  assert.deepEqual(await game.command('errors'), []);
}
