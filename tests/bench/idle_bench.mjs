// What the program costs while no game runs.

import { setTimeout as sleep } from 'node:timers/promises';
import {
  MEMORY_LIMIT_MB, processorShare, report, settledMegabytes, withPlayer,
} from './program.mjs';

/** Long enough to hold one of each periodic task. */
const WINDOW_MS = 60_000;

await withPlayer(async ({ companion }) => {
  report('memory', await settledMegabytes(companion), 'MB', MEMORY_LIMIT_MB);
  report('processor', await processorShare(companion, () => sleep(WINDOW_MS)), '%', 0.3);
});
