// What the program costs while no game runs.

import { setTimeout as sleep } from 'node:timers/promises';
import {
  MEMORY_LIMIT_MB, processorShare, report, settledMegabytes, withPlayer,
} from './program.mjs';

/** Long enough to hold one of each periodic task. */
const WINDOW_MS = 60_000;

await withPlayer(async ({ companion }) => {
  report('memory', await settledMegabytes(companion), 'MB', MEMORY_LIMIT_MB);
  // A share of a core, as for every processor share; here it takes 0.12% to 0.15%.
  report('processor', await processorShare(companion, () => sleep(WINDOW_MS)), '%', 0.3);
});
