// The routes that the companion uses, and the checks on who may ask for them.

import { readBook, readDeviceName, readNames } from './bodies.mjs';
import { takeBook } from './books.mjs';
import { Refusal, Violation, bytes, json } from './http.mjs';
import { LIVE_FEATURES } from './live.mjs';
import { pairPage } from './pair-page.mjs';

const USER_AGENT = 'quillvane-app/0.1.0';
const FIRST_VARIANT_KEY = 2 ** 31;

export function marketOf({ markets }, id) {
  const market = markets.get(id);
  if (!market) throw new Refusal(404, 'unknown_market', `${id} is not a market`);
  return market;
}

function config({ settings: { env, cdnBase }, origin }) {
  return json({ env, clerkPublishableKey: null, apiBase: origin, cdnBase });
}

function me({ settings: { email, features }, now }, { token }) {
  if (token === null) return json({ user: null, roles: [], features: [], now: now() });
  return json({ user: { id: 'user_1', email }, roles: ['player'], features, now: now() });
}

function marketList({ markets, now }) {
  const summary = ({ id, snapshot, size, book }) =>
    ({ market: id, at: snapshot.document.at, items: size, book });
  return json({ markets: [...markets.values()].map(summary), now: now() });
}

function table(state, { query }, id) {
  const market = marketOf(state, id);
  const since = /^since=(\d+)$/.exec(query)?.[1];
  if (query && !since) throw new Violation(400, 'bad_query', 'the query must be since=<time>');
  const rows = since ? market.rows(Number(since)) : market.rows();
  return json({ market: id, at: market.scan, seq: market.seq, rows, now: state.now() });
}

function snapshot(state, _request, id) {
  return json(marketOf(state, id).snapshot.document);
}

function files(state, _request, id) {
  const { seq, checkpoint, changes, snapshot: { path } } = marketOf(state, id);
  const { cdnBase } = state.settings;
  return json({ market: id, cdnBase, snapshot: path, live: { seq, checkpoint, changes } });
}

function uploadBook(state, request) {
  const { book, text } = readBook(request);
  const reason = takeBook(state, book);
  const credited = reason === null;
  state.journal.add('books', { ...book, text, credited });
  return json({ at: state.now(), credited, reason });
}

function items({ catalogue: { build, names } }) {
  const named = (wanted) =>
    Object.fromEntries([...names].filter(([key]) => wanted(key)).map(([key, n]) => [key, { n }]));
  return json({
    build,
    items: named((key) => key < FIRST_VARIANT_KEY),
    variants: named((key) => key >= FIRST_VARIANT_KEY),
  });
}

function uploadNames({ catalogue: { names }, journal }, request) {
  const batch = readNames(request);
  const known = batch.items.filter(([key, name]) => names.get(key) === name).length;
  for (const [key, name] of batch.items) names.set(key, name);
  journal.add('names', batch);
  return json({ added: batch.items.length - known, known });
}

function startPairing({ accounts, settings }, request) {
  const name = readDeviceName(request);
  const { code, pairId, expires } = accounts.startPairing(name, settings.pairingMs);
  return json({ code, pairId, expires });
}

function pollPairing({ accounts }, _request, pairId) {
  const pairing = accounts.byId(pairId);
  if (!pairing) throw new Refusal(404, 'unknown_pairing', 'the pairing is unknown or has expired');
  return json({ status: pairing.status, token: pairing.token });
}

function cdnFile({ cdn }, _request, path) {
  const content = cdn.get(path);
  if (content === undefined) throw new Refusal(404, 'not_found', 'no such file');
  return bytes(content, path.endsWith('.gz') ? 'application/gzip' : 'application/json');
}

function noUpdate() {
  return bytes('', 'application/json', 204);
}

/** Method, path, whether the device token is sent, handler. */
const ROUTES = [
  ['GET', '/api/v1/config', 'never', config],
  ['GET', '/api/v1/me', 'optional', me],
  ['GET', '/api/v1/ah', 'optional', marketList],
  ['POST', '/api/v1/ah/books', 'always', uploadBook],
  ['GET', '/api/v1/ah/([^/]+)', 'always', table],
  ['GET', '/api/v1/ah/([^/]+)/snapshot', 'never', snapshot],
  ['GET', '/api/v1/ah/([^/]+)/files', 'always', files],
  ['GET', '/api/v1/items', 'never', items],
  ['POST', '/api/v1/items/seen', 'always', uploadNames],
  ['POST', '/api/v1/devices/pair', 'never', startPairing],
  ['GET', '/api/v1/devices/pair/([^/]+)', 'never', pollPairing],
  ['GET', '/api/v1/update/latest\\.json', 'never', noUpdate],
  ['GET', '/cdn/(.+)', 'never', cdnFile],
  ['GET|POST', '/pair', 'never', pairPage],
].map(([method, path, token, handler]) =>
  ({ pattern: new RegExp(`^(?:${method}) ${path}$`), token, handler }));

/** The updater and the browser are other clients than the companion's own. */
const ANY_USER_AGENT = [noUpdate, pairPage];

function checkToken({ accounts }, { token, headers }, rule) {
  if (headers.authorization === undefined) {
    if (rule === 'always') throw new Violation(401, 'unauthorized', 'the device token is missing');
  } else if (rule === 'never') {
    throw new Violation(400, 'token_leaked', 'the device token must not be sent here');
  } else if (!accounts.tokens.has(token)) {
    throw new Refusal(401, 'unauthorized', 'the device token is not valid');
  }
}

/** Returns the reply to a request, or throws a `Refusal`. */
export function route(state, request) {
  const line = `${request.method} ${request.path}`;
  const found = ROUTES.find(({ pattern }) => pattern.test(line));
  if (!found) throw new Violation(404, 'not_found', 'no such route');

  const agent = request.headers['user-agent'];
  if (agent !== USER_AGENT && !ANY_USER_AGENT.includes(found.handler)) {
    state.journal.violation(`${line}: the user agent is ${agent}`);
  }
  checkToken(state, request, found.token);
  return found.handler(state, request, ...found.pattern.exec(line).slice(1));
}

/** Returns the market that a websocket upgrade may follow, or throws a `Refusal`. */
export function routeUpgrade(state, request) {
  if (request.path !== '/api/v1/live') throw new Violation(404, 'not_found', 'no such websocket');
  checkToken(state, request, 'always');
  if (!LIVE_FEATURES.every((feature) => state.settings.features.includes(feature))) {
    throw new Refusal(403, 'forbidden', 'the account has no live prices');
  }
  return marketOf(state, new URLSearchParams(request.query).get('market'));
}
