// The live websocket: a hello on arrival, then one message for each change of the market.

import { WebSocketServer } from 'ws';

export const LIVE_FEATURES = ['app.live', 'prices.live', 'live'];
export const CLOSE_TOKEN_REFUSED = 4401;

export class Live {
  #server = new WebSocketServer({ noServer: true });
  #listeners = new Set();
  #journal;

  constructor(journal) {
    this.#journal = journal;
  }

  /** The open connections, as `{ market, token }`. */
  get connections() {
    return [...this.#listeners].map(({ market, token }) => ({ market, token }));
  }

  /** Completes an upgrade that has been checked, and greets the client. */
  accept({ incoming, socket, head }, { market, token, features, rolesOnConnect }) {
    this.#server.handleUpgrade(incoming, socket, head, (websocket) => {
      const listener = { websocket, market: market.id, token };
      this.#listeners.add(listener);
      websocket.on('message', () => this.#journal.violation('live: the client sent a message'));
      websocket.on('error', (error) => this.#journal.violation(`live: ${error.message}`));
      websocket.on('close', () => this.#forget(listener));
      const { id, seq, checkpoint, changes } = market;
      const hello = { t: 'hello', market: id, seq, checkpoint, changes, features };
      websocket.send(JSON.stringify(hello));
      if (rolesOnConnect) websocket.send(JSON.stringify({ t: 'roles', features }));
      this.#journal.changed();
    });
  }

  announce(market, { seq, url, at }) {
    this.send({ market }, JSON.stringify({ t: 'ah', market, seq, url, at }));
  }

  /** Sends to the connections of a market or a token; an empty filter means all. */
  send(filter, data) {
    for (const { websocket } of this.#matching(filter)) websocket.send(data);
  }

  /** Closes connections with `code`, or cuts them without a word when there is none. */
  drop(filter, code) {
    for (const listener of this.#matching(filter)) {
      if (code === undefined) listener.websocket.terminate();
      else listener.websocket.close(code);
      this.#forget(listener);
    }
  }

  #matching({ market, token }) {
    return [...this.#listeners].filter((listener) =>
      (market ?? listener.market) === listener.market &&
      (token ?? listener.token) === listener.token);
  }

  #forget(listener) {
    this.#listeners.delete(listener);
    this.#journal.changed();
  }
}
