// Ways to make the companion's disk work fail. Permissions would not stop a test that runs as root,
// so each puts a folder where a file belongs.

import { mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

/** Gives a function that clears the way again. */
function obstruct(path) {
  const clear = () => rmSync(path, { recursive: true, force: true });
  clear();
  mkdirSync(join(path, 'obstacle'), { recursive: true });
  return clear;
}

export function obstructSaving(folder) {
  return obstruct(`${folder.configFile}.tmp`);
}

/** The device must be paired. */
export function obstructUnpairing(folder) {
  const token = readdirSync(folder.config).find((name) => name.endsWith('.token'));
  return obstruct(join(folder.config, token));
}
