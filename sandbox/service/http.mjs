// Requests and replies as plain values, so that a fault can stand between a route and the socket.

import { STATUS_CODES } from 'node:http';

const MAX_BODY_BYTES = 64 * 1024 * 1024;

/** A request that is answered with an error status and the service's JSON error body. */
export class Refusal extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }

  get reply() {
    return json({ error: this.code, message: this.message }, this.status);
  }
}

/** A refusal of something that a correct companion never sends. */
export class Violation extends Refusal {}

export function bytes(body, type, status = 200) {
  return { status, headers: { 'content-type': type }, body: Buffer.from(body) };
}

export function json(value, status = 200) {
  return bytes(JSON.stringify(value), 'application/json', status);
}

export function html(text, status = 200) {
  return bytes(text, 'text/html; charset=utf-8', status);
}

/** Everything of a request but its body. */
export function describe(incoming) {
  const [, path, query] = /^([^?]*)\??(.*)$/s.exec(incoming.url);
  const token = /^Bearer (.+)$/.exec(incoming.headers.authorization ?? '')?.[1] ?? null;
  return { method: incoming.method, path, query, token, headers: incoming.headers };
}

export async function readBody(incoming) {
  const pieces = [];
  let size = 0;
  for await (const piece of incoming) {
    size += piece.length;
    if (size > MAX_BODY_BYTES) throw new Error('request body too large');
    pieces.push(piece);
  }
  return Buffer.concat(pieces);
}

export function sendHead(response, { status, headers, body }) {
  const length = status === 204 ? {} : { 'content-length': body.length };
  response.writeHead(status, { ...length, ...headers });
}

export function send(response, reply) {
  sendHead(response, reply);
  response.end(reply.body);
}

/** Turns down a websocket upgrade, where there is only the bare socket to write to. */
export function sendOnSocket(socket, { status, headers, body }) {
  const fields = Object.entries({ ...headers, 'content-length': body.length, connection: 'close' })
    .map(([name, value]) => `${name}: ${value}\r\n`)
    .join('');
  socket.write(`HTTP/1.1 ${status} ${STATUS_CODES[status] ?? ''}\r\n${fields}\r\n`);
  socket.end(body);
}
