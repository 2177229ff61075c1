// Faults that a test sets on routes, and the ways of answering badly.

import { Readable, pipeline } from 'node:stream';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';
import { Refusal, bytes, html, send, sendHead } from './http.mjs';

const KINDS = ['answer', 'html', 'stall', 'reset', 'lose', 'half', 'oversize'];
const PADDING = Buffer.alloc(64 * 1024, ' ');
const DEFAULT_OVERSIZE_BYTES = 128 * 1024 * 1024 + 1;
const GATEWAY_PAGE = '<!doctype html><title>Gateway</title><h1>Something went wrong</h1>';

/** A test for requests by method and whole path, in which `*` stands for any text. */
export function requestFilter({ method, path = '*' }) {
  const literals = path.split('*').map((text) => text.replace(/[^\w/]/g, '\\$&'));
  const pattern = new RegExp(`^${literals.join('.*')}$`);
  return (request) => (method ?? request.method) === request.method && pattern.test(request.path);
}

export class Faults {
  #active = [];
  #stalled = [];

  add({ kind = 'answer', times = Infinity, ...fault }) {
    if (!KINDS.includes(kind)) throw new Refusal(400, 'bad_control', `no fault is called ${kind}`);
    this.#active.push({ ...fault, kind, times, matches: requestFilter(fault) });
  }

  /** Removes every fault. Stalled requests go on and get their real answers. */
  clear() {
    this.#active = [];
    for (const resume of this.#stalled.splice(0)) resume();
  }

  /** Uses up one turn of the oldest fault that is set for this request. */
  take(request) {
    const fault = this.#active.find(({ times, matches }) => times > 0 && matches(request));
    if (fault) fault.times--;
    return fault;
  }

  /** Holds a request back for as long as its fault asks. */
  async hold(fault) {
    if (fault?.kind !== 'stall') return;
    if (fault.ms === undefined) await new Promise((resume) => this.#stalled.push(resume));
    else await sleep(fault.ms, undefined, { ref: false });
  }
}

/** The reply that a fault gives in place of the route's, if it is of that kind. */
export function replacement(fault) {
  if (fault?.kind === 'html') return html(GATEWAY_PAGE, fault.status);
  if (fault?.kind !== 'answer') return undefined;

  const { status = 200, headers = {}, body = '', base64, gzip = false } = fault;
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  const content = base64 === undefined ? text : Buffer.from(base64, 'base64');
  const reply = bytes(gzip ? gzipSync(content) : content, 'application/json', status);
  for (const [name, value] of Object.entries(headers)) reply.headers[name.toLowerCase()] = value;
  return reply;
}

function* padded(body, size) {
  yield body;
  for (let left = size - body.length; left > 0; left -= PADDING.length) {
    yield PADDING.subarray(0, Math.min(left, PADDING.length));
  }
}

/** Pads with spaces, so that the size is the only thing wrong with a JSON answer. */
function sendPadded(response, reply, { bytes: wanted = DEFAULT_OVERSIZE_BYTES, chunked = false }) {
  const size = Math.max(wanted, reply.body.length);
  const length = chunked ? {} : { 'content-length': size };
  response.writeHead(reply.status, { ...reply.headers, ...length });
  // The client is expected to hang up early.
  pipeline(Readable.from(padded(reply.body, size)), response, () => {});
}

function sendHalf(response, reply) {
  const { socket } = response;
  sendHead(response, reply);
  response.write(reply.body.subarray(0, reply.body.length >> 1), () => socket.end());
}

/** Sends the reply, damaged on the way if the fault says so. */
export function deliver(response, reply, fault) {
  switch (fault?.kind) {
    case 'lose': return response.destroy();
    case 'half': return sendHalf(response, reply);
    case 'oversize': return sendPadded(response, reply, fault);
    default: return send(response, reply);
  }
}
