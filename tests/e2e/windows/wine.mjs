// Windows as a test sees it from outside: programs, folders and the registry of the Wine prefix
// that scripts/lib/with-wine.sh provides.

import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { DEAD_PROXY } from '../../../sandbox/lib/programs.mjs';
import { until } from '../../../sandbox/lib/wait.mjs';

if (!process.env.WINEPREFIX) throw new Error('run this through scripts/lib/with-wine.sh');

const WINDOWS_KEY = String.raw`HKCU\Software\Microsoft\Windows\CurrentVersion`;

/** Runs a Linux program to its end and gives its output. It must exit with 0. */
export async function run(program, ...args) {
  const { stdout } = await promisify(execFile)(program, args, { maxBuffer: Infinity });
  return stdout.trim();
}

/**
 * Starts a Windows program. It is no `Child`, whose end is that of its output: an installer hands
 * that on to the program it starts. Whatever is left running ends with the Wine server.
 */
export function start(program, ...args) {
  const env = { ...process.env, https_proxy: DEAD_PROXY };
  const child = spawn('wine', [program, ...args], { env, stdio: 'ignore' });
  child.unref();
  const ending = () => child.exitCode ?? child.signalCode;
  return {
    /** Waits for its end. */
    async exitCode() {
      await until(`${program} to end`, () => ending() !== null);
      return ending();
    },
  };
}

export const expand = (text) => run('wine', 'cmd', '/c', 'echo', text);

export const linuxPath = (windowsPath) => run('winepath', '--unix', windowsPath);

/** A text value under the user's "CurrentVersion" key, or undefined. */
export async function registryValue(key, name) {
  const query = run('wine', 'reg', 'query', `${WINDOWS_KEY}\\${key}`, '/v', name);
  return (await query.catch(() => '')).match(/REG_SZ +(.*)/)?.[1];
}

export function deleteRegistryKey(key) {
  return start('reg', 'delete', `${WINDOWS_KEY}\\${key}`, '/f').exitCode();
}

/** The id of a window that is on the display, or undefined. */
export function findWindow(title) {
  return run('xdotool', 'search', '--onlyvisible', '--name', title).catch(() => undefined);
}
