// A stand-in for the price service and its CDN, on loopback.

import { once } from 'node:events';
import { createServer } from 'node:http';
import { createControls } from './controls.mjs';
import { serveRequest, serveUpgrade } from './exchange.mjs';
import { Refusal, describe, json, readBody, send } from './http.mjs';
import { createState } from './state.mjs';

export { LIVE_FEATURES } from './live.mjs';

const CONTROL_PREFIX = '/_control/';

/** Returns the listening server's origin, and a function that ends it with every connection. */
async function listen(server, port) {
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    // A client that is killed resets its connections.
    socket.on('error', () => {});
  });
  // An idle connection that is closed just as the client reuses it would be a fault nobody set.
  server.keepAliveTimeout = 0;
  await once(server.listen(port, '127.0.0.1'), 'listening');

  const stop = () => new Promise((stopped) => {
    server.close(() => stopped());
    for (const socket of sockets) socket.destroy();
  });
  return { origin: `http://127.0.0.1:${server.address().port}`, stop };
}

/** Controls that start and stop further services, kept in `children` by their origins. */
function instanceControls(children) {
  return {
    async start(settings) {
      const child = await startService(settings);
      children.set(child.origin, child);
      return { origin: child.origin };
    },
    async stop({ origin }) {
      const child = children.get(origin);
      if (!child) throw new Refusal(404, 'bad_control', `${origin} was not started from here`);
      children.delete(origin);
      await child.close();
    },
  };
}

async function serveControl(control, incoming, response) {
  const name = describe(incoming).path.slice(CONTROL_PREFIX.length);
  const text = (await readBody(incoming)).toString();
  try {
    send(response, json(await control(name, JSON.parse(text || '{}') ?? {})));
  } catch (error) {
    const refusal = error instanceof Refusal ? error : new Refusal(400, 'bad_control', `${error}`);
    send(response, refusal.reply);
  }
}

/**
 * Starts a service that shares nothing with any other. `settings` are those of the `configure`
 * control. Resolves to `{ origin, control(name, args), close() }`.
 */
export async function startService({ port = 0, ...settings } = {}) {
  const server = createServer();
  const { origin, stop } = await listen(server, port);
  let state;
  try {
    state = createState(origin, settings);
  } catch (error) {
    await stop();
    throw error;
  }

  const children = new Map();
  const controls = { ...createControls(state), ...instanceControls(children) };
  async function control(name, args = {}) {
    if (!Object.hasOwn(controls, name)) {
      throw new Refusal(404, 'bad_control', `no control is called ${name}`);
    }
    return structuredClone((await controls[name](args)) ?? {});
  }

  const giveUp = (socket) => (error) => {
    if (!socket.destroyed) console.error(error);
    socket.destroy();
  };
  server.on('request', (incoming, response) => {
    const served = incoming.url.startsWith(CONTROL_PREFIX)
      ? serveControl(control, incoming, response)
      : serveRequest(state, incoming, response);
    served.catch(giveUp(incoming.socket));
  });
  server.on('upgrade', (incoming, socket, head) => {
    serveUpgrade(state, { incoming, socket, head }).catch(giveUp(socket));
  });

  async function close() {
    await Promise.all([stop(), ...[...children.values()].map((child) => child.close())]);
  }
  return { origin, control, close };
}
