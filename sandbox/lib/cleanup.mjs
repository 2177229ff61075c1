// What must be undone however this process ends: by itself, by a failure or by a signal.

import { constants } from 'node:os';

const pending = new Set();

/** Runs the synchronous `undo` at the exit, newest first. Gives a function that withdraws it. */
export function atExit(undo) {
  pending.add(undo);
  return () => pending.delete(undo);
}

process.on('exit', () => [...pending].reverse().forEach((undo) => undo()));

// Left to itself a signal ends Node without the event above.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => process.exit(128 + constants.signals[signal]));
}
