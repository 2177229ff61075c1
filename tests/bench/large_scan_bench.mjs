// A full auction house on its way over the strip.

import assert from 'node:assert/strict';
import {
  MEMORY_LIMIT_MB, processorShare, report, settledMegabytes, withPlayer,
} from './program.mjs';

const AUCTIONS = 100_000;
const STRIP_FRAME_SECONDS = 0.1;
/** Enough for both passes. */
const timeoutMs = 400_000;
/** Asking costs the program time too, so it is asked seldom until the pass nears its end. */
const SELDOM = { pollMs: 3000, timeoutMs };
const LAST_FRAMES = 50;
/** The most by which the status trails the screen. */
const STATUS_LAG_FRAMES = 3;

const nowSeconds = () => performance.now() / 1000;

const passNearsItsEnd = ({ game: { addon: { phase, transfer } } }) =>
  phase === 0 && (transfer.pass > 1 || transfer.chunks - transfer.sent < LAST_FRAMES);

/** Starts the scan, and gives a time just before its first frame was painted. */
async function startTransfer({ companion, game }) {
  await companion.waitFor(({ game }) => game.strip === 'live');
  await game.scanAgain();
  const status = await companion.waitFor(({ game }) => game.addon.transfer?.sent > 0);
  const frames = status.game.addon.transfer.sent + STATUS_LAG_FRAMES;
  return nowSeconds() - frames * STRIP_FRAME_SECONDS;
}

await withPlayer(async (sandbox) => {
  const { companion } = sandbox;
  await sandbox.startGame({ auctions: AUCTIONS });
  const began = await startTransfer(sandbox);
  const share = await processorShare(companion, () => companion.waitFor(passNearsItsEnd, SELDOM));
  const { game, scans } = await companion.waitFor(({ scans }) => scans.books > 0, { timeoutMs });
  const seconds = nowSeconds() - began;
  assert.equal(scans.last_book_auctions, AUCTIONS);

  const pass = game.addon.transfer.chunks * STRIP_FRAME_SECONDS;
  report('100,000 auctions, one pass of the strip', pass, 's');
  report('100,000 auctions, arrived after', seconds, 's', 1.05 * pass + 0.5);
  report('processor while receiving', share, '%', 2);

  await companion.waitFor(({ queue }) => queue.last_answer?.credited);
  report('memory after the upload', await settledMegabytes(companion), 'MB', MEMORY_LIMIT_MB);
});
