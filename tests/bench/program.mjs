// Measuring the real program from outside, as it serves a player with two markets of 30,000 keys.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { LIVE_FEATURES, MARKETS, withSandbox } from '../../sandbox/lib/sandbox.mjs';

export const MEMORY_LIMIT_MB = 40;

const KEYS = 30_000;
const SETTLING_MS = 3000;
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']));

const procFile = ({ child }, name) => readFileSync(`/proc/${child.pid}/${name}`, 'utf8');

/** A line for table.mjs: name, value, unit and any limit. */
export const report = (...cells) => console.log(cells.join('\t'));

/** Runs `measure` with a companion that is paired and follows both markets live. */
export function withPlayer(measure) {
  return withSandbox({ service: { features: LIVE_FEATURES } }, async (sandbox) => {
    for (const market of MARKETS) await sandbox.service.control('seed', { market, keys: KEYS });
    await sandbox.companion.start();
    await sandbox.pair();
    await refresh(sandbox);
    await measure(sandbox);
  });
}

/** Has both snapshots downloaded and the prices file written again. */
export async function refresh(sandbox) {
  const { feed } = await sandbox.refreshPrices();
  assert.deepEqual(feed.markets.map(({ keys }) => keys >= KEYS), [true, true]);
}

export async function elapsedMs(action) {
  const began = performance.now();
  await action();
  return performance.now() - began;
}

/** Resident memory, the shared libraries' pages included. */
export async function settledMegabytes(companion) {
  await sleep(SETTLING_MS);
  return (Number(procFile(companion, 'status').match(/VmRSS:\s*(\d+)/)[1]) * 1024) / 1e6;
}

/**
 * The companion's processor time during `action`, in percent of one core. Its limits are shares, not
 * ratios: what the program takes is taken from the game, and a player feels it as a share of a core
 * on any machine.
 */
export async function processorShare(companion, action) {
  const usedMs = () => {
    const [user, system] = procFile(companion, 'stat').split(') ')[1].split(' ').slice(11);
    return ((Number(user) + Number(system)) * 1000) / TICKS_PER_SECOND;
  };
  const before = usedMs();
  const windowMs = await elapsedMs(action);
  return ((usedMs() - before) / windowMs) * 100;
}
