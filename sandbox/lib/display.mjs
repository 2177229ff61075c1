// The X display on which the game paints and from which the companion reads. Each is
// `{ env, stop() }`, where `env` holds the variables that lead a program to it.

import { existsSync } from 'node:fs';
import { Child } from './child.mjs';

/** A display of our own that nobody sees, under a number that the server itself finds free. */
export async function startVirtualDisplay() {
  const args = ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'];
  // Killed outright, it would leave its socket behind.
  const server = new Child('Xvfb', args, { lastSignal: 'SIGTERM' });
  return { env: { DISPLAY: `:${await server.nextLine()}` }, stop: () => server.end('SIGTERM') };
}

/** Containers often inherit the name of a local display that they do not have. */
function isAbsent(display) {
  const number = display.match(/^:(\d+)/)?.[1];
  return number !== undefined && !existsSync(`/tmp/.X11-unix/X${number}`);
}

/** The display that the user sits at, or undefined. Wayland lets no program read its screen. */
export function usersDisplay() {
  const { DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, HOME } = process.env;
  if (!DISPLAY || WAYLAND_DISPLAY || isAbsent(DISPLAY)) return undefined;
  return { env: { DISPLAY, XAUTHORITY: XAUTHORITY ?? `${HOME}/.Xauthority` }, stop() {} };
}
