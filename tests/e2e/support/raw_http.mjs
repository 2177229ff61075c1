// HTTP with nothing added, checked or normalised, for requests that a real client will not send.

import { connect } from 'node:net';
import { buffer } from 'node:stream/consumers';

function parse(bytes) {
  const headEnd = bytes.indexOf('\r\n\r\n');
  const [statusLine, ...fields] = bytes.toString('latin1', 0, headEnd).split('\r\n');
  const named = fields.map((field) => field.match(/(.*?): (.*)/));
  return {
    status: Number(statusLine.split(' ')[1]),
    headers: Object.fromEntries(named.map(([, name, value]) => [name.toLowerCase(), value])),
    body: bytes.toString('utf8', headEnd + 4),
  };
}

/**
 * Sends `line`, such as "GET /", to a port of this machine, and gives `{ status, headers, body }`.
 * The headers are those of a well-behaved client until `headers` replaces one, or drops it with
 * a null.
 */
export async function rawRequest(port, line, { headers, body = '' } = {}) {
  const all = {
    Host: `127.0.0.1:${port}`,
    'Content-Type': 'application/json',
    'Content-Length': Buffer.byteLength(body),
    Connection: 'close',
    ...headers,
  };
  const fields = Object.entries(all).filter(([, value]) => value !== null);
  const head = [`${line} HTTP/1.1`, ...fields.map((field) => field.join(': ')), '', ''];

  const socket = connect(port, '127.0.0.1');
  socket.write(head.join('\r\n'));
  socket.write(body);
  return parse(await buffer(socket));
}
