// The way of one request: noted in the journal, met by its fault, routed, answered.

import { deliver, replacement } from './faults.mjs';
import { Refusal, Violation, describe, readBody, sendOnSocket } from './http.mjs';
import { route, routeUpgrade } from './routes.mjs';

/** Notes the request and waits out a stall. Returns its fault, if it has one. */
async function admit(state, request) {
  const fault = state.down ? { kind: 'reset' } : state.faults.take(request);
  const { body, ...head } = request;
  state.journal.add('requests', { ...head, fault: fault?.kind ?? null });
  await state.faults.hold(fault);
  return fault;
}

/** Runs `work`, and turns a refusal into its reply. */
function orRefusal({ journal }, request, work) {
  try {
    return work();
  } catch (error) {
    if (!(error instanceof Refusal)) throw error;
    if (error instanceof Violation) {
      journal.violation(`${request.method} ${request.path}: ${error.message}`);
    }
    return error.reply;
  }
}

/** Dates the reply by the service's own clock, which a test may have stopped. A fault's headers
 * may set another date, or leave it out with null. */
function dated(state, response, reply) {
  response.sendDate = false;
  const { date = new Date(state.now()).toUTCString(), ...headers } = reply.headers;
  return { ...reply, headers: date === null ? headers : { ...headers, date } };
}

export async function serveRequest(state, incoming, response) {
  const request = { ...describe(incoming), body: await readBody(incoming) };
  const fault = await admit(state, request);
  if (fault?.kind === 'reset' || incoming.socket.destroyed) {
    response.destroy();
    return;
  }
  const reply = replacement(fault) ?? orRefusal(state, request, () => route(state, request));
  state.journal.changed();
  deliver(response, dated(state, response, reply), fault);
}

export async function serveUpgrade(state, upgrade) {
  const request = describe(upgrade.incoming);
  const fault = await admit(state, request);
  const accept = () => {
    const market = routeUpgrade(state, request);
    const { features, rolesOnConnect } = state.settings;
    state.live.accept(upgrade, { market, token: request.token, features, rolesOnConnect });
  };
  if (fault && fault.kind !== 'stall' && !replacement(fault)) {
    upgrade.socket.destroy();
    return;
  }
  const refusal = replacement(fault) ?? orRefusal(state, request, accept);
  if (refusal) sendOnSocket(upgrade.socket, refusal);
}
