// Waiting for what other processes do.

import { setTimeout as sleep } from 'node:timers/promises';

/** Far beyond what any step needs, so that a loaded machine does not fail it. */
export const PATIENCE_MS = 90_000;

const POLL_MS = 25;

/**
 * Asks `probe` until it answers with something truthy, and gives that. A probe that throws ends
 * the wait. When time runs out, the error names `what` and adds the text that `explain` gives.
 */
export async function until(what, probe, options = {}) {
  const { timeoutMs = PATIENCE_MS, pollMs = POLL_MS, explain = () => '' } = options;
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    const found = await probe();
    if (found) return found;
    if (performance.now() > deadline) {
      throw new Error(`waited ${timeoutMs / 1000} s in vain for ${what}\n${explain()}`.trim());
    }
    await sleep(pollMs);
  }
}
