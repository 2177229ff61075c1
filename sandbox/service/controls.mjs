// What a test can tell the service to do, and ask of it. README.md describes each control.

import { requestFilter } from './faults.mjs';
import { Refusal } from './http.mjs';
import { CLOSE_TOKEN_REFUSED } from './live.mjs';
import { marketOf } from './routes.mjs';
import { generateTable } from './seed.mjs';
import { changeSettings } from './state.mjs';

const DEFAULT_WAIT_MS = 60_000;

function accountControls({ accounts, live, settings }) {
  const pairingOf = (code) => {
    const pairing = code === undefined ? accounts.newest() : accounts.byCode(code);
    if (!pairing) throw new Refusal(404, 'unknown_pairing', 'no such pairing is open');
    return pairing;
  };
  return {
    configure: (changes) => changeSettings(settings, changes),
    features({ features }) {
      settings.features = features;
      live.send({}, JSON.stringify({ t: 'roles', features }));
    },
    'confirm-pairing'({ code }) {
      const pairing = pairingOf(code);
      accounts.confirm(pairing);
      return pairing;
    },
    'expire-pairing'({ code }) {
      pairingOf(code).status = 'expired';
    },
    'mint-token': ({ token }) => ({ token: accounts.mintToken(token) }),
    'revoke-token'({ token }) {
      if (token === undefined) accounts.tokens.clear();
      else accounts.tokens.delete(token);
      live.drop({ token }, CLOSE_TOKEN_REFUSED);
    },
  };
}

function marketControls(state) {
  const { live, catalogue, now } = state;
  return {
    'set-table': ({ market, ...table }) => marketOf(state, market).replace(table),
    seed({ market, keys, at = now(), seed = 1 }) {
      marketOf(state, market).replace(generateTable(keys, at, seed));
    },
    change({ market, rows = [], announce = true, ...options }) {
      const change = marketOf(state, market).change(rows, options);
      if (announce) live.announce(market, change);
      return change;
    },
    checkpoint: ({ market, corrupt }) => marketOf(state, market).makeCheckpoint({ corrupt }),
    snapshot: ({ market, at }) => marketOf(state, market).cutSnapshot(at),
    table({ market: id }) {
      const market = marketOf(state, id);
      const { seq, scan, book, days } = market;
      return { market: id, seq, scan, book, rows: market.rows(), days };
    },
    'set-items'({ build = '', names = [] }) {
      Object.assign(catalogue, { build, names: new Map(names) });
    },
  };
}

function faultControls(state) {
  const { faults, live } = state;
  return {
    fault: (fault) => faults.add(fault),
    'clear-faults': () => faults.clear(),
    'drop-sockets': ({ market, code }) => live.drop({ market }, code),
    send({ market, message, binary = false }) {
      const text = typeof message === 'string' ? message : JSON.stringify(message);
      live.send({ market }, binary ? Buffer.from(text) : text);
    },
    down() {
      state.down = true;
      live.drop({});
    },
    up() {
      state.down = false;
    },
  };
}

function journalControls({ journal, accounts, live }) {
  const listing = (read) => async ({ atLeast = 0, atMost = Infinity, timeoutMs, ...filter }) => {
    const inRange = () => read(filter).length >= atLeast && read(filter).length <= atMost;
    if (await journal.until(inRange, timeoutMs ?? DEFAULT_WAIT_MS)) return read(filter);
    throw new Refusal(408, 'timeout', `the list still has ${read(filter).length} entries`);
  };
  const ofMarket = (list, { market }) => list.filter((entry) => !market || entry.market === market);
  return {
    requests: listing((filter) => journal.requests.filter(requestFilter(filter))),
    books: listing((filter) => ofMarket(journal.books, filter)),
    names: listing(() => journal.names),
    violations: listing(() => journal.violations),
    pairings: listing(() => accounts.pairings),
    sockets: listing((filter) => ofMarket(live.connections, filter)),
    'clear-requests'() {
      journal.requests = [];
    },
  };
}

/** The controls of one service by name. Each takes an object and may answer with a promise. */
export function createControls(state) {
  return {
    ...accountControls(state),
    ...marketControls(state),
    ...faultControls(state),
    ...journalControls(state),
  };
}
