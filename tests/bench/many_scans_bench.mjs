// Whether the program's memory grows over a long evening of scans and refreshes.

import { MEMORY_LIMIT_MB, refresh, report, settledMegabytes, withPlayer } from './program.mjs';

/** Enough for every thread to have had its turn at the work, and for the heap to reach its size. */
const WARM_UP_ROUNDS = 20;
const MEASURED_ROUNDS = 100;
/**
 * Now and then the program is some 2 MB larger after a round, about one market's price table, which
 * the allocator keeps for a while after it was freed. It is never smaller than what it holds, so the
 * least of the last few rounds comes nearest to that, and growth is measured between those.
 */
const SAMPLED_ROUNDS = 5;
/** What 20 kB a scan would add. Keeping the order book of each scan adds some 6 MB. */
const GROWTH_LIMIT_MB = 2;

/** Gives the least of the last rounds' sizes, and the last. */
async function megabytesAfter(sandbox, rounds) {
  let least = Infinity;
  let last;
  for (let round = 1; round <= rounds; round++) {
    await sandbox.scan();
    await sandbox.companion.waitFor(({ queue }) => queue.books === 0);
    await refresh(sandbox);
    if (round > rounds - SAMPLED_ROUNDS) {
      last = await settledMegabytes(sandbox.companion);
      least = Math.min(least, last);
    }
  }
  return { least, last };
}

await withPlayer(async (sandbox) => {
  await sandbox.startGame();
  const before = await megabytesAfter(sandbox, WARM_UP_ROUNDS);
  const after = await megabytesAfter(sandbox, MEASURED_ROUNDS);
  report(`memory after ${MEASURED_ROUNDS} scans and refreshes`, after.last, 'MB', MEMORY_LIMIT_MB);
  report('growth over them', after.least - before.least, 'MB', GROWTH_LIMIT_MB);
});
