// The service fails and gets well again. The status must tell the truth, and nothing may be lost.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { MARKETS } from '../../../sandbox/lib/sandbox.mjs';
import { pricesOnDisk } from '../support/files.mjs';
import {
  LONG, expectPricesInGame, expectUploaded, scenario, startPaired,
} from '../support/scenario.mjs';

/** A book that failed rests for a minute, and the uploader for up to another. */
const BOOK_RETRY = { timeoutMs: 180_000, pollMs: 250 };
/** The feed tries again after five minutes. */
const FEED_RETRY = { timeoutMs: 420_000, pollMs: 250 };

/** Faults for every route of the service and its CDN. */
const LIES = {
  'a web page': { kind: 'html', status: 200 },
  'JSON of another shape': { body: { credited: 'maybe', rows: 'none' } },
  'half of each answer': { kind: 'half' },
  'an error': { status: 503, body: { error: 'busy', message: 'come back later' } },
};

async function play(sandbox) {
  await startPaired(sandbox);
  await sandbox.startGame();
}

/** The scan is queued, its failure is shown, and nothing is claimed to have been sent. */
async function expectScanKept(sandbox) {
  await sandbox.scan();
  const status = await sandbox.companion.waitFor(({ queue }) => queue.last_error, BOOK_RETRY);
  assert.equal(status.queue.books, 1);
  assert.equal(status.queue.last_book_sent, undefined);
  return status;
}

async function expectBookGoesByItself(sandbox) {
  await expectUploaded(sandbox, BOOK_RETRY);
  const { queue, server } = await sandbox.companion.status();
  assert.equal(queue.last_error, undefined);
  assert.equal(server.token_refused, false);
}

/** The short form spares itself the five minutes by saving the settings. */
async function expectFeedRecovers({ companion }) {
  if (!LONG) await companion.saveSettings({});
  const isWell = ({ server, feed }) =>
    !server.error && !feed.error && feed.live_connected && feed.markets.length === MARKETS.length;
  await companion.waitFor(isWell, FEED_RETRY);
}

describe('a failing service', { concurrency: true }, () => {
  it('is followed live again after an outage, and gets the scan', scenario(async (sandbox) => {
    const { companion, service } = sandbox;
    await play(sandbox);
    await service.control('down');
    await companion.waitFor(({ feed }) => !feed.live_connected);
    await expectScanKept(sandbox);

    await service.control('up');
    await companion.waitFor(({ feed }) => feed.live_connected, BOOK_RETRY);
    await expectBookGoesByItself(sandbox);
    // The new prices come back over the websocket: nothing else asks for them.
    await companion.waitFor(({ feed }) => feed.markets[0].keys > 100, BOOK_RETRY);
    await expectPricesInGame(sandbox);
  }));

  it('is found when it was down at the start', scenario(async (sandbox) => {
    const { companion, service } = sandbox;
    await startPaired(sandbox);
    await companion.stop();
    await service.control('down');
    await companion.start();
    const { server } = await companion.waitFor(({ server, feed }) => server.error && feed.error);
    assert.deepEqual([server.paired, server.token_refused], [true, false]);
    assert.deepEqual(pricesOnDisk(sandbox), [100, 100]);

    await service.control('up');
    await expectFeedRecovers(sandbox);
  }, { display: null }));

  for (const [lie, fault] of Object.entries(LIES)) {
    it(`is not believed when it sends ${lie}`, scenario(async (sandbox) => {
      const { companion, service, folder } = sandbox;
      await play(sandbox);
      await service.control('fault', fault);
      await companion.saveSettings({});
      await companion.waitFor(({ server, feed }) => server.error && feed.error);
      const prices = readFileSync(folder.pricesFile);
      const { feed, server } = await expectScanKept(sandbox);
      assert.deepEqual([feed.live_connected, server.token_refused], [false, false]);
      assert.deepEqual(readFileSync(folder.pricesFile), prices);
      assert.deepEqual(pricesOnDisk(sandbox), [100, 100]);

      await service.control('clear-faults');
      await expectBookGoesByItself(sandbox);
      await expectFeedRecovers(sandbox);
      await expectPricesInGame(sandbox);
    }));
  }

  it('holds up neither the page nor a scan when it is slow', scenario(async (sandbox) => {
    const { companion, service } = sandbox;
    await play(sandbox);
    await service.control('fault', { kind: 'stall' });
    await companion.saveSettings({});
    await sandbox.scan();
    await service.control('requests', { path: '/api/v1/ah/books', atLeast: 1 });
    const { queue, feed } = await companion.status();
    assert.deepEqual([queue.books, queue.last_book_sent], [1, undefined]);
    assert.equal(feed.live_connected, false);
    // A request is given up after two minutes, and the feed says so at once.
    if (LONG) {
      const failed = ({ queue, server, feed }) => queue.last_error && server.error && feed.error;
      await companion.waitFor(failed, BOOK_RETRY);
    }

    await service.control('clear-faults');
    await expectBookGoesByItself(sandbox);
    await expectFeedRecovers(sandbox);
  }));

  const CURES = {
    'it takes the token again': ({ service }, token) => service.control('mint-token', { token }),
    'the player pairs again': (sandbox) => sandbox.pair(),
  };
  for (const [cure, apply] of Object.entries(CURES)) {
    it(`gets the scan that it refused once ${cure}`, scenario(async (sandbox) => {
      const { companion, service } = sandbox;
      await play(sandbox);
      const [{ token }] = await service.control('pairings');
      await service.control('revoke-token');
      await companion.waitFor(({ server, feed }) => server.token_refused && !feed.live_connected);
      const { server } = await expectScanKept(sandbox);
      assert.equal(server.token_refused, true);

      await apply(sandbox, token);
      await expectBookGoesByItself(sandbox);
      assert.ok(!companion.log().includes(token));
    }));
  }
});
