// Windows as a test sees it from outside: programs, folders and the registry of the Wine prefix
// that scripts/lib/with-wine.sh provides.

import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { promisify } from 'node:util';

if (!process.env.WINEPREFIX) throw new Error('run this through scripts/lib/with-wine.sh');

/** Runs a Linux program to its end and gives its output. It must exit with 0. */
export async function run(program, ...args) {
  const { stdout } = await promisify(execFile)(program, args, { maxBuffer: Infinity });
  return stdout.trim();
}

/** Starts a Windows program, and gives its exit code once it has ended. */
export async function start(program, ...args) {
  // Nothing may leave this machine. The proxy is dead, and is not used for loopback addresses.
  const env = { ...process.env, https_proxy: 'http://127.0.0.1:1' };
  const [code] = await once(spawn('wine', [program, ...args], { env, stdio: 'ignore' }), 'exit');
  return code;
}

export const expand = (text) => run('wine', 'cmd', '/c', 'echo', text);

export const linuxPath = (windowsPath) => run('winepath', '--unix', windowsPath);

const WINDOWS_KEY = String.raw`HKCU\Software\Microsoft\Windows\CurrentVersion`;

/** A text value under the user's "CurrentVersion" key, or undefined. */
export async function registryValue(key, name) {
  const listing = await run('wine', 'reg', 'query', `${WINDOWS_KEY}\\${key}`, '/v', name).catch(
    () => '',
  );
  return listing.match(/REG_SZ +(.*)/)?.[1];
}

export const deleteRegistryKey = (key) => start('reg', 'delete', `${WINDOWS_KEY}\\${key}`, '/f');

export async function isRunning(image) {
  return (await run('wine', 'wmic', 'process', 'get', 'name')).replaceAll('\0', '').includes(image);
}
