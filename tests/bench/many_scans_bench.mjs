// Whether the program's memory grows over a long evening of scans and refreshes.

import { MEMORY_LIMIT_MB, refresh, report, settledMegabytes, withPlayer } from './program.mjs';

/** Enough for every thread to have had its turn at the work. */
const WARM_UP_ROUNDS = 10;
const MEASURED_ROUNDS = 50;
/** The allocator's free lists come and go by about this much. */
const NOISE_MB = 1;

async function megabytesAfter(sandbox, rounds) {
  for (let round = 0; round < rounds; round++) {
    await sandbox.scan();
    await sandbox.companion.waitFor(({ queue }) => queue.books === 0);
    await refresh(sandbox);
  }
  return settledMegabytes(sandbox.companion);
}

await withPlayer(async (sandbox) => {
  await sandbox.startGame();
  const before = await megabytesAfter(sandbox, WARM_UP_ROUNDS);
  const after = await megabytesAfter(sandbox, MEASURED_ROUNDS);
  report(`memory after ${MEASURED_ROUNDS} scans and refreshes`, after, 'MB', MEMORY_LIMIT_MB);
  report('growth over them', after - before, 'MB', NOISE_MB);
});
