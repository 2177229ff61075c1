// The local API of the real program, down to the bytes that it takes and gives.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { MARKETS, until, withSandbox } from '../../sandbox/lib/sandbox.mjs';
import { obstructSaving, obstructUnpairing } from './support/obstacles.mjs';
import { rawRequest } from './support/raw_http.mjs';

const PLAIN_TEXT = 'text/plain; charset=utf-8';
const SECURITY_HEADERS = {
  'cache-control': 'no-store',
  'x-content-type-options': 'nosniff',
  'x-frame-options': 'DENY',
};
const POLICY = "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self'; " +
  "script-src 'self'; frame-ancestors 'none'";
const BODY_LIMIT = 2 * 1024 * 1024;
const PAIR_ROUTE = '/api/v1/devices/pair';
const DEAD_SERVER = 'http://127.0.0.1:1';

/** A test of a running companion. Its `send` checks the headers that every answer must have. */
function apiTest(name, body) {
  test(name, () => withSandbox({ display: null }, async (sandbox) => {
    await sandbox.companion.start();
    const { port } = new URL(sandbox.companion.address);
    const send = async (line, options) => {
      const answer = await rawRequest(port, line, options);
      for (const [header, value] of Object.entries(SECURITY_HEADERS)) {
        assert.equal(answer.headers[header], answer.status === 403 ? undefined : value, line);
      }
      return answer;
    };
    const put = (patch, headers) => send('PUT /api/local/settings', { body: patch, headers });
    await body({ ...sandbox, pair: () => sandbox.pair(), port, send, put });
    await sandbox.companion.stop();
  }));
}

/** `body` is the whole text, or a pattern. */
function assertAnswer(answer, status, type, body, label = '') {
  const seen = `${label}: ${answer.status} ${answer.body.slice(0, 200)}`;
  assert.deepEqual([answer.status, answer.headers['content-type']], [status, type], seen);
  if (body instanceof RegExp) assert.match(answer.body, body, seen);
  else assert.equal(answer.body, body, seen);
}

function assertJson(answer, status, value, label) {
  assertAnswer(answer, status, 'application/json', JSON.stringify(value), label);
}

/** Differs after any save, even one of the same text. */
function fingerprint(file) {
  const { ino, mtimeNs } = statSync(file, { bigint: true });
  return { ino, mtimeNs, text: readFileSync(file, 'utf8') };
}

const withSortedKeys = (_, value) => (value?.constructor !== Object ? value
  : Object.fromEntries(Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1))));

/** A patch that nests this deep, the patch itself included. */
const nested = (depth) => `{"x":${'['.repeat(depth - 1)}${']'.repeat(depth - 1)}}`;

// The guard and the page's files

apiTest('a foreign host, origin or content type is forbidden and changes nothing', async (api) => {
  const { port, folder, companion, service, send, put } = api;
  const foreignHosts = [
    'evil.example', `evil.example:${port}`, `127.0.0.1:${port}.evil.example`, `LOCALHOST:${port}`,
    `[::1]:${port}`, '127.0.0.1', `127.0.0.1:0${port}`, 'localhost:1', `localhost:${port}é`, '',
    null,
  ].map((Host) => ({ Host }));
  const foreignOrigins = [
    'https://evil.example', 'null', '', 'http://localhost:1', `https://localhost:${port}`,
    `http://localhost:${port}/`, `http://localhost:${port}.evil.example`,
  ].map((Origin) => ({ Origin }));
  const foreignTypes = [
    'text/plain', 'text/plain; application/json', 'application/x-www-form-urlencoded',
    'Application/JSON', 'application/json; é', null,
  ].map((type) => ({ 'Content-Type': type }));
  const forbidden = async (line, headers) => {
    const answer = await send(line, { headers, body: '{"upload":false}' });
    assertAnswer(answer, 403, PLAIN_TEXT, 'forbidden', `${line} ${JSON.stringify(headers)}`);
  };

  const foreignTargets = [
    'evil.example', `evil.example:${port}`, `LOCALHOST:${port}`, 'localhost:1',
    `127.0.0.1:${port}@evil.example`,
  ].map((authority) => `http://${authority}`);

  const before = fingerprint(folder.configFile);
  for (const headers of foreignHosts) {
    for (const line of ['GET /', 'GET /api/local/status']) await forbidden(line, headers);
  }
  for (const target of foreignTargets) {
    for (const line of ['GET /', 'GET /api/local/status', 'PUT /api/local/settings']) {
      const [method, path] = line.split(' ');
      await forbidden(`${method} ${target}${path}`, {});
    }
  }
  const local = `127.0.0.1:${port}`;
  for (const [Host, host] of [[local, local], [local, 'evil.example'], ['evil.example', local]]) {
    for (const line of ['GET /', 'PUT /api/local/settings']) {
      const headers = { Host, host };
      const answer = await rawRequest(port, line, { headers, body: '{"upload":false}' });
      const seen = [answer.status, answer.body, answer.headers['cache-control']];
      assert.deepEqual(seen, [400, '', undefined], `${line} with the Hosts ${Host}, ${host}`);
    }
  }
  for (const headers of [...foreignHosts, ...foreignOrigins, ...foreignTypes]) {
    for (const line of ['PUT /api/local/settings', 'POST /api/local/pair', 'OPTIONS /']) {
      await forbidden(line, headers);
    }
  }
  assert.deepEqual(fingerprint(folder.configFile), before);
  assert.equal((await companion.status()).config.upload, true);
  assert.deepEqual(await service.control('pairings'), []);

  for (const headers of [
    { Host: `localhost:${port}` },
    { Origin: `http://127.0.0.1:${port}` },
    { Origin: `http://localhost:${port}` },
    { 'Content-Type': 'application/json; charset=utf-8' },
    { 'Content-Type': 'application/json ;a="b;\\"c";' },
    { 'Content-Type': 'application/json-patch+json' },
  ]) {
    assert.equal((await put('{}', headers)).status, 200, JSON.stringify(headers));
  }
  const reading = await send('GET /', { headers: { Origin: 'null', 'Content-Type': null } });
  assert.equal(reading.status, 200);
  for (const line of [
    `GET http://127.0.0.1:${port}/`, `PUT http://localhost:${port}/api/local/settings`,
  ]) {
    assert.equal((await send(line, { body: '{}' })).status, 200, line);
  }
});

apiTest("the page's files are served under their exact names, and nothing else", async (api) => {
  for (const [path, name, type] of [
    ['/', 'index.html', 'text/html; charset=utf-8'],
    ['/?tab=1', 'index.html', 'text/html; charset=utf-8'],
    ['/index.html', 'index.html', 'text/html; charset=utf-8'],
    ['/app.css', 'app.css', 'text/css; charset=utf-8'],
    ['//app.js', 'app.js', 'text/javascript; charset=utf-8'],
    ['/tsconfig.json', 'tsconfig.json', 'application/octet-stream'],
  ]) {
    const source = readFileSync(new URL(`../../desktop/ui/${name}`, import.meta.url), 'utf8');
    const literals = source.split(/@QVN_\w+@/).map((text) => text.replace(/\W/g, '\\$&'));
    const answer = await api.send(`GET ${path}`);
    assertAnswer(answer, 200, type, new RegExp(`^${literals.join('[\\w:/.-]+')}$`), path);
    const policy = name === 'index.html' ? POLICY : undefined;
    assert.equal(answer.headers['content-security-policy'], policy);
    assert.deepEqual(await api.send(`HEAD ${path}`), { ...answer, body: '' });
  }
  for (const path of [
    '/App.js', '/app.js/', '/ui/app.js', '/app%2Ejs', '/x/../app.js', '/../config.toml',
    '/api/local/unknown', '/api/local/status/', '//api/local/status',
  ]) {
    assertAnswer(await api.send(`GET ${path}`), 404, PLAIN_TEXT, 'not found', path);
  }
});

apiTest('a method that a path does not serve is told which it does', async ({ send }) => {
  for (const [line, allowed] of [
    ['POST /api/local/status', 'GET,HEAD'],
    ['GET /api/local/settings', 'PUT'],
    ['OPTIONS /api/local/settings', 'PUT'],
    ['GET /api/local/pair', 'POST'],
    ['PUT /api/local/pair/cancel', 'POST'],
    ['HEAD /api/local/unpair', 'POST'],
    ['DELETE /api/local/addon/install', 'POST'],
    ['POST /', 'GET,HEAD'],
    ['PUT /nowhere', 'GET,HEAD'],
  ]) {
    const { status, headers, body } = await send(line);
    assert.deepEqual([status, headers.allow, body], [405, allowed, ''], line);
  }
});

// The status

apiTest('the status is compact, in key order, and omits what it does not know', async (api) => {
  const { companion, folder, service, send } = api;
  await service.control('set-table', { market: MARKETS[0], rows: [[2589, 120, 7]] });
  await companion.saveSettings({});
  await companion.waitFor(({ feed, addon, game }) =>
    feed.markets[0]?.keys && addon.app_folder && game.captureError);

  const asked = Date.now();
  const answer = await send('GET /api/local/status?x');
  const status = JSON.parse(answer.body);
  assertAnswer(answer, 200, 'application/json', JSON.stringify(status, withSortedKeys));
  assert.ok(asked <= status.now && status.now <= Date.now());

  const { addon, feed, game, now, version, ...rest } = status;
  assert.match(version, /^\d+\.\d+\.\d+/);
  assert.deepEqual(rest, {
    config: {
      ruleset: 'normal',
      scan: { book: true, live: true, on: true, staleMinutes: 5 },
      server: service.origin,
      upload: true,
      wow: { flavor: null, install: true, root: folder.gameRoot },
    },
    elsewhere: [],
    pairing: null,
    queue: { books: 0, names: 0, names_sent: 0 },
    scans: { books: 0, last_book_auctions: 0 },
    server: {
      env: 'sandbox', features: [], host: new URL(service.origin).host, paired: false,
      token_refused: false, url: service.origin,
    },
  });
  assert.deepEqual(game, {
    addon: null, captureError: game.captureError, colorShift: 0, crcFail: 0, hdr: false,
    lastColorError: 0, receiving: null, refused: 0, rulesetMismatch: false, strip: 'never',
  });
  const keys = (object) => Object.keys(object).join(' ');
  assert.equal(keys(feed), 'cdn file live_connected markets mode via written');
  assert.equal(keys(feed.markets[0]), 'at id keys scan');
  assert.deepEqual(addon.installs, [[addon.install, join(folder.addons, '..', '..')]]);
  assert.deepEqual([addon.addons_dir, addon.version], [folder.addons, addon.bundled]);
});

// Settings

apiTest('a patch changes only what it names, and outlasts a restart', async (api) => {
  const { companion, put } = api;
  const awkward = 'C:\\Jeux "vidéo"\n\0\u007f\'\'\'\u{1F409}';
  const expected = (await companion.status()).config;
  const { scan, wow } = expected;

  for (const [patch, part, changes] of [
    ['{"upload":false,"Upload":1,"x":[{"y":1e999}]}', expected, { upload: false }],
    ['{"ruleset":"pvp","server":null,"scan":{"staleMinutes":null}}', expected, { ruleset: 'pvp' }],
    ['{"ruleset":{"rp":null}}', expected, { ruleset: 'rp' }],
    ['{"scan":{"on":false}}', scan, { on: false }],
    ['{"scan":{"book":false,"staleMinutes":240}}', scan, { book: false, staleMinutes: 240 }],
    ['{"scan":[true,null,false,5]}', scan, { on: true, live: false, staleMinutes: 5 }],
    ['[null,"pvp",true]', expected, { ruleset: 'pvp', upload: true }],
    ['{"wow":[" /games\\t","\u00a0_x_ ",false]}', wow,
      { root: '/games', flavor: '_x_', install: false }],
    ['{"wow":{"root":"  ","flavor":""}}', wow, { root: null, flavor: null }],
    [JSON.stringify({ wow: { root: awkward } }), wow, { root: awkward }],
    ['{"server":" HTTPS://A.Example:443/a?b#c "}', expected, { server: 'https://a.example' }],
    ['{"server":"http://localhost:1/"}', expected, { server: 'http://localhost:1' }],
    [nested(128), expected, {}],
    ['{}'.padEnd(BODY_LIMIT), expected, {}],
  ]) {
    const before = fingerprint(api.folder.configFile);
    const answer = await put(patch);
    Object.assign(part, changes);
    assert.equal(answer.status, 200, `${patch.slice(0, 80)}: ${answer.body}`);
    assert.deepEqual(JSON.parse(answer.body).config, expected);
    assert.notDeepEqual(fingerprint(api.folder.configFile), before);
  }

  await companion.stop();
  await companion.start();
  assert.deepEqual((await companion.status()).config, expected);
});

apiTest('patches that overlap all take effect', async ({ companion, put }) => {
  await Promise.all([
    '{"upload":false}', '{"ruleset":"rp"}', '{"scan":{"on":false}}', '{"scan":{"book":false}}',
    '{"scan":{"live":false}}', '{"scan":{"staleMinutes":60}}',
  ].map((patch) => put(patch)));
  await companion.kill();
  await companion.start();

  const { upload, ruleset, scan } = (await companion.status()).config;
  assert.deepEqual([upload, ruleset], [false, 'rp']);
  assert.deepEqual(scan, { on: false, book: false, live: false, staleMinutes: 60 });
});

apiTest('a refused patch says why and leaves everything as it was', async (api) => {
  const { companion, folder, put } = api;
  const malformed = (why = '') =>
    [400, new RegExp(`^Failed to parse the request body as JSON: ${why}.`)];
  const mistyped = (why = '') =>
    [422, new RegExp(`^Failed to deserialize the JSON body into the target type: ${why}.`)];
  const tooLarge = [413, 'Failed to buffer the request body: length limit exceeded'];
  const notJson = [415, 'Expected request with `Content-Type: application/json`'];
  const chunked = { 'Transfer-Encoding': 'chunked', 'Content-Length': null };
  const oversized = '{"upload":false}'.padEnd(BODY_LIMIT + 1);
  const badMinutes = ['-1', '5.0', '1e1', '4294967296', '"5"'];

  await companion.call('POST', 'pair');
  const state = async () => {
    const { config, pairing } = await companion.status();
    return { config, pairing, file: fingerprint(folder.configFile) };
  };
  const before = await state();

  for (const [patch, [status, text], headers] of [
    ['', malformed()],
    ['{"upload":false', malformed()],
    ['{"upload":false,}', malformed()],
    ['{"upload":false} {}', malformed()],
    ['{"upload":false,"x":[1,]}', malformed('x:')],
    ['[1 true]', malformed()],
    ['[[[', malformed()],
    ['{"upload":"no","scan":{"on":true,"live":fals}}', malformed('scan\\.live:')],
    ['{"scan":{"on":fals}}', malformed('scan\\.on:')],
    ['{"wow":{"root":"\\ud800"}}', malformed('wow\\.root:')],
    [Buffer.from('{"wow":{"root":"\xff"}}', 'latin1'), malformed('wow\\.root:')],
    ['{"x":"\\ud800"}', malformed('x:')],
    [Buffer.from('{"x":"\xff"}', 'latin1'), malformed('x:')],
    [Buffer.from('{"x":{"\xff":1}}', 'latin1'), malformed('x:')],
    ['{"ruleset":"PvP","wow":{"root":"\\ud800"}}', malformed('wow\\.root:')],
    [Buffer.from('{"ruleset":"PvP","wow":{"root":"\xff"}}', 'latin1'), malformed('wow\\.root:')],
    [nested(129), malformed()],
    [nested(1_000_000), malformed()],
    ['null', mistyped()],
    ['{"upload":"false"}', mistyped('upload:')],
    ['{"upload":false,"upload":null}', mistyped('.*upload')],
    [`{"server":"${DEAD_SERVER}","ruleset":"PvP"}`, mistyped('ruleset:')],
    ['{"ruleset":1}', mistyped('ruleset:')],
    ['{"wow":true}', mistyped('wow:')],
    ...badMinutes.map((minutes) =>
      [`{"scan":{"staleMinutes":${minutes}}}`, mistyped('scan\\.staleMinutes:')]),
    [oversized, tooLarge],
    [`${oversized.length.toString(16)}\r\n${oversized}\r\n0\r\n\r\n`, tooLarge, chunked],
    ['no size\r\n', [400, /^Failed to buffer the request body: ./], chunked],
    ...['p', ' x+json', '/x+json', '; charset', '; a="b', '; a=b c'].map((tail) =>
      ['{"upload":false}', notJson, { 'Content-Type': `application/json${tail}` }]),
  ]) {
    assertAnswer(await put(patch, headers), status, PLAIN_TEXT, text, patch.slice(0, 80));
  }

  const stale = (staleMinutes) => ({ scan: { staleMinutes } });
  for (const [patch, message] of [
    [{ server: DEAD_SERVER, ...stale(4) }, 'staleMinutes must be 5..240'],
    [{ upload: false, ...stale(241) }, 'staleMinutes must be 5..240'],
    [{ server: 'http://a.example', ...stale(4) }, "http:// isn't allowed (use https://)"],
    [{ server: 'https://me:pw@a.example' }, "the URL can't carry a user name or password"],
    [{ server: 'mailto:me@a.example' }, 'the URL has no host'],
    [{ server: 'a.example' }, 'not a URL: relative URL without a base'],
  ]) {
    assertJson(await put(JSON.stringify(patch)), 400, { error: 'bad_request', message });
  }
  assert.deepEqual(await state(), before);
});

apiTest('only another server drops the pairing, even when it cannot be saved', async (api) => {
  const { companion, folder, service, put } = api;
  await companion.call('POST', 'pair');
  const kept = await companion.saveSettings({ server: ` ${service.origin.toUpperCase()}/x` });
  assert.equal(kept.pairing.state, 'waiting');

  const before = fingerprint(folder.configFile);
  obstructSaving(folder);
  const answer = await put(JSON.stringify({ server: DEAD_SERVER, upload: false }));
  assertAnswer(answer, 500, 'application/json', /^{"error":"save_failed","message":".+"}$/);

  const { config, pairing } = await companion.status();
  assert.deepEqual([config, pairing], [kept.config, null]);
  assert.deepEqual(fingerprint(folder.configFile), before);
});

// Actions

apiTest('a pairing shows its code, links to a cleaned one, and can be cancelled', async (api) => {
  const { companion, service, send } = api;
  const code = 'ab-12 é&cd';
  const url = `${service.origin}/pair?code=ab12cd`;
  // The service's clock is years behind this one; the code lasts an hour all the same.
  const serviceTime = Date.parse('2020-01-01T00:00:00Z');
  const lifetime = 3_600_000;
  await companion.call('POST', 'pair');
  await service.control('fault', {
    path: PAIR_ROUTE,
    headers: { date: new Date(serviceTime).toUTCString() },
    body: { code, pairId: 'secret', expires: serviceTime + lifetime },
  });
  await service.control('fault', { path: `${PAIR_ROUTE}/*`, body: { status: 'waiting' } });

  const before = Date.now();
  const answer = await send('POST /api/local/pair', { body: 'not JSON' });
  const after = Date.now();
  const { expires } = JSON.parse(answer.body);
  assert.ok(before + lifetime <= expires && expires <= after + lifetime, `${expires}`);
  assertJson(answer, 200, { code, expires, url });
  assert.deepEqual((await companion.status()).pairing, { code, expires, state: 'waiting', url });

  for (const time of ['first', 'second']) {
    assertJson(await send('POST /api/local/pair/cancel'), 200, { ok: true }, time);
    assert.equal((await companion.status()).pairing, null);
  }
});

apiTest('a pairing that cannot start says why and keeps the one before', async (api) => {
  const { companion, service, send } = api;
  await companion.call('POST', 'pair');
  const { pairing } = await companion.status();

  for (const [fault, message] of [
    [{ kind: 'html', status: 404 }, /^404: Not Found$/],
    [{ status: 429, body: { error: 'rate_limited', message: 'Later' } }, /^429 rate_limited$/],
    [{ status: 503, body: { message: 'Back soon' } }, /^503: Back soon$/],
    [{ status: 599 }, /^599: error$/],
    [{ body: { code: 'A', expires: 1 } }, /^unexpected answer: .*pairId/],
    [{ kind: 'oversize', bytes: 1024 * 1024 + 1 }, /^response exceeds 1048576 bytes$/],
    [{ kind: 'reset' }, /./],
  ]) {
    await service.control('fault', { path: PAIR_ROUTE, ...fault });
    const answer = await send('POST /api/local/pair');
    assertAnswer(answer, 502, 'application/json', /^{"error":"pair_failed","message":".*"}$/);
    assert.match(JSON.parse(answer.body).message, message);
    await service.control('clear-faults');
  }
  assert.deepEqual((await companion.status()).pairing, pairing);
});

apiTest('unpairing forgets the token for good, or says that it could not', async (api) => {
  const { companion, folder, pair, send } = api;
  assertJson(await send('POST /api/local/unpair'), 200, { ok: true }, 'while not paired');

  await pair();
  assertJson(await send('POST /api/local/unpair'), 200, { ok: true });
  await companion.waitFor(({ server, pairing }) => !server.paired && pairing.state === 'paired');
  await companion.stop();
  await companion.start();
  assert.equal((await companion.waitFor(({ server }) => server.url)).server.paired, false);

  await pair();
  await companion.waitFor(({ server }) => server.email);
  obstructUnpairing(folder);
  const { status, body } = await companion.request('POST', 'api/local/unpair', {});
  assert.equal(status, 500);
  assert.match(body, /^{"error":"unpair_failed","message":"deleting the device token failed: /);
  assert.equal((await companion.status()).server.paired, true);
});

apiTest('an install request brings back an addon that was removed', async (api) => {
  const { companion, folder, send } = api;
  const addon = join(folder.addons, 'Quillvane');
  await companion.waitFor((status) => status.addon.state === 'ours');
  rmSync(addon, { recursive: true });

  assertJson(await send('POST /api/local/addon/install'), 200, { ok: true });
  // Less than the minute after which the installer would look by itself.
  await until('the addon', () => existsSync(addon), { timeoutMs: 45_000 });
});

// A core that cannot start

/** Starts the program on these settings, which it must leave alone. Gives why it has no core. */
async function startFailure({ companion, folder }, settings) {
  writeFileSync(folder.configFile, settings);
  await companion.launch();
  await companion.stop();
  assert.equal(readFileSync(folder.configFile, 'utf8'), settings);
  return companion.log().match(/the app's core didn't start: (.*)/)[1];
}

test('a taken port and a broken settings file are named as the reason for not running', () =>
  withSandbox({ display: null }, async (sandbox) => {
    const { port } = new URL(sandbox.service.origin);
    assert.equal(
      (await startFailure(sandbox, `port = ${port}\n`)).replace(/\(.+\)/, '(…)'),
      `the local page's port 127.0.0.1:${port} is taken (…); is the app already running?`,
    );
    const reason = await startFailure(sandbox, 'port = 0\nupload = \n');
    assert.ok(reason.startsWith(`${sandbox.folder.configFile}: `), reason);
  }));
