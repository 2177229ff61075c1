// What must be undone however this process ends: by itself, by a failure or by a signal.

import { constants } from 'node:os';

const pending = new Set();
let leaving;

const newestFirst = () => [...pending].reverse();

/**
 * Runs `undo` at the exit, newest first. It must act at once, and may give a promise of the
 * outcome, which only `leave` can wait for. Gives a function that withdraws it.
 */
export function atExit(undo) {
  pending.add(undo);
  return () => pending.delete(undo);
}

/** Undoes one thing after the other, and exits. Only the first call counts, and says its `why`. */
export function leave(code, why) {
  leaving ??= (async () => {
    if (why) console.error(why);
    for (const undo of newestFirst()) await undo();
    process.exit(code);
  })();
  return leaving;
}

process.on('exit', () => newestFirst().forEach((undo) => undo()));

// Left to itself a signal ends Node without the event above.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => leave(128 + constants.signals[signal]));
}
