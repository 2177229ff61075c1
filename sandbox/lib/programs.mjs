// Where the built programs are, and what they may know of our environment.

import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const built = (name) => fileURLToPath(new URL(`../../build/host/${name}`, import.meta.url));

export const COMPANION_PROGRAM = resolve(process.env.QVN_PROGRAM ?? built('quillvane'));
export const GAME_PROGRAM = resolve(process.env.QVN_GAME ?? built('qvn-game'));

/** As `https_proxy`, it keeps the check for updates on this machine. Loopback takes no proxy. */
export const DEAD_PROXY = 'http://127.0.0.1:1';

/** Only these pass: never the user's folders, display or proxies. */
const PASSED_ON = /^(PATH|QUILLVANE_LOG|[A-Z]+SAN_OPTIONS)$/;

export function environment(...additions) {
  const inherited = Object.entries(process.env).filter(([name]) => PASSED_ON.test(name));
  return Object.assign(Object.fromEntries(inherited), ...additions);
}
