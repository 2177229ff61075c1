// The X display on which the game paints and from which the companion reads. Each is
// `{ env, stop() }`, where `env` holds the variables that lead a program to it.

import { Child } from './child.mjs';

/** A display of our own that nobody sees, under a number that the server itself finds free. */
export async function startVirtualDisplay() {
  const args = ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'];
  // Killed outright, it would leave its socket behind.
  const server = new Child('Xvfb', args, { lastSignal: 'SIGTERM' });
  return { env: { DISPLAY: `:${await server.nextLine()}` }, stop: () => server.end('SIGTERM') };
}

/** The display that the user sits at, or undefined. */
export function usersDisplay() {
  const { DISPLAY, XAUTHORITY, HOME } = process.env;
  if (!DISPLAY) return undefined;
  return { env: { DISPLAY, XAUTHORITY: XAUTHORITY ?? `${HOME}/.Xauthority` }, stop() {} };
}
