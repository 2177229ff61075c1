// The window's page in a real browser, against the real program and the stand-in service.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { MARKETS, until, withSandbox } from '../../sandbox/lib/sandbox.mjs';
import { Window, launchChromium } from './support/browser.mjs';
import { obstructSaving, obstructUnpairing } from './support/obstacles.mjs';

const NO_CORE = "The app's core isn't answering.";
const MARKUP = '<img src=x onerror=alert(1)>';
/** What Chromium itself logs for every request that is refused or not answered. */
const FAILED_REQUEST = /^Failed to load resource: /;

let browser;

/** A test of the open page. It fails on any console error but those that it `provokes`. */
function pageTest(name, body, provokes) {
  test(name, () => withSandbox({ display: null }, async (sandbox) => {
    const { companion, service } = sandbox;
    await companion.start();
    const status = await companion.waitFor(({ addon, server }) =>
      addon.app_folder && server.env === 'sandbox');
    const window = await Window.open(browser, companion.address);
    const { host } = new URL(service.origin);
    const pair = () => sandbox.pair();
    try {
      await body({ ...sandbox, pair, window, page: window.page, host, status });
      assert.deepEqual(window.errors.filter((error) => !provokes?.test(error)), []);
    } finally {
      await window.close();
    }
  }));
}

/** Does `action`, and gives the window that it opened. */
async function opened(page, action) {
  const [popup] = await Promise.all([page.context().waitForEvent('page'), action()]);
  await popup.waitForLoadState();
  return popup;
}

const notPaired = (host) => `Not paired with ${host}. Pair it to upload your scans.`;

function account() {
  pageTest('pairs through the website, and forgets the pairing', async (scene) => {
    const { companion, service, window, page, host } = scene;
    const unpaired =
      { 'account-line': notPaired(host), 'pair-start': 'Pair this app', unpair: null };
    await window.assertShows({ ...unpaired, pairing: null, env: 'sandbox' });

    const first = await opened(page, () => window.click('pair-start'));
    const [{ code }] = await service.control('pairings');
    await window.assertShows({ 'pair-code': code, 'pair-state': 'Waiting for you to confirm…' });
    assert.equal(first.url(), `${service.origin}/pair?code=${code.replace('-', '')}`);
    assert.equal(await first.evaluate(() => globalThis.opener), null);

    const second = await opened(page, () => page.click('#pair-open'));
    await second.getByRole('button', { name: 'Confirm' }).click();
    await companion.waitFor(({ server }) => server.email);
    await window.refresh();
    await window.assertShows({
      'account-line': `Paired with ${host} as player@example.com.`,
      pairing: null,
      'pair-start': null,
      unpair: 'Forget this pairing',
    });

    await window.click('unpair');
    await window.assertShows(unpaired);
  });

  pageTest('shows a pairing that is cancelled, expires or is revoked', async (scene) => {
    const { companion, service, window, host, pair } = scene;
    await window.click('pair-start');
    await window.click('pair-cancel');
    await window.assertShows({ 'account-line': notPaired(host), pairing: null });

    await window.click('pair-start');
    await service.control('expire-pairing');
    await companion.waitFor(({ pairing }) => pairing.state === 'expired');
    await window.refresh();
    await window.assertShows({
      'account-line': 'This pairing code expired. Pair this app again.',
      pairing: null,
    });

    await pair();
    await service.control('revoke-token');
    await companion.saveSettings({});
    await companion.waitFor(({ server }) => server.token_refused);
    await window.refresh();
    await window.assertShows({
      'account-line': `${host} refused this app's pairing. Pair it again.`,
      'pair-start': 'Pair this app',
      unpair: 'Forget this pairing',
    });
  });

  pageTest('keeps a failed action on show until the next', async (scene) => {
    const { companion, folder, service, window, page, host, pair } = scene;
    const fails = async (button, shown) => {
      await window.click(button);
      await window.refresh();
      await window.assertShows({ 'account-error': null, 'install-error': null, ...shown });
    };
    await companion.call('POST', 'pair');
    await service.control('fault', {
      path: '/api/v1/devices/pair', status: 503, body: { message: MARKUP }, times: 1,
    });
    await page.route('**/pair/cancel', (route) => route.fulfill({ status: 500, body: 'no JSON' }));
    await page.route('**/install', (route) => route.fulfill({ status: 500, json: { error: 'x' } }));

    await fails('pair-start', { 'account-line': `Couldn't start pairing: 503: ${MARKUP}` });
    await fails('pair-cancel', {
      'account-line': notPaired(host),
      'account-error': "Couldn't cancel the pairing: 500",
    });
    await fails('install-now', { 'install-error': "Couldn't install the addon: x" });

    await pair();
    await companion.waitFor(({ server }) => server.email);
    await window.refresh();
    obstructUnpairing(folder);
    await fails('unpair', {
      'account-error': /^Couldn't forget the pairing: deleting the device token failed: /,
    });
    await window.click('upload');
    await window.assertShows({ 'account-error': null });
  }, FAILED_REQUEST);

  pageTest('says when the core is not answering', async (scene) => {
    const { companion, window, page, host } = scene;
    const silence = async () => {
      await window.tick();
      await until(NO_CORE, async () => (await window.text('account-line')) === NO_CORE);
      await window.assertShows({ 'game-addon': /^installed by this app/ });
    };
    await page.route('**/status', (route) => route.fulfill({ body: '{"half' }), { times: 1 });
    await silence();
    await window.refresh();
    await window.assertShows({ 'account-line': notPaired(host) });

    await companion.stop();
    await silence();
  }, FAILED_REQUEST);
}

function settings() {
  pageTest('saves each setting by itself, and shows what the core holds', async (scene) => {
    const { companion, window, page, status } = scene;
    const patches = [];
    page.on('request', (sent) => sent.method() === 'PUT' && patches.push(sent.postDataJSON()));
    const preset = await page.getAttribute('#server-pick option:nth-child(2)', 'value');
    const controls = () => page.$$eval('section:last-child :is(select, [type=checkbox])', (all) =>
      all.map((control) => control.checked ?? control.value));

    await window.choose('ruleset', { label: 'PvP' });
    await window.choose('server-pick', { label: new URL(preset).host });
    for (const id of ['upload', 'scan-on', 'scan-book', 'scan-live']) await window.click(id);
    await window.choose('stale', { label: '1 hour' });
    assert.deepEqual(patches, [
      { ruleset: 'pvp' }, { server: preset }, { upload: false }, { scan: { on: false } },
      { scan: { book: false } }, { scan: { live: false } }, { scan: { staleMinutes: 60 } },
    ]);
    assert.deepEqual(await controls(), ['pvp', preset, false, false, false, false, '60']);
    await window.assertShows({ 'server-custom': null, 'settings-error': null });

    await companion.saveSettings({ ...status.config, scan: { book: true, staleMinutes: 7 } });
    await window.refresh();
    assert.deepEqual(await controls(), ['normal', 'custom', true, false, true, false, '']);
    assert.equal(await page.inputValue('#server-url:visible'), status.config.server);
  });

  pageTest('leaves an address alone while it is being typed', async (scene) => {
    const { companion, window, page } = scene;
    await page.fill('#server-url', 'http://LOCAL');
    await window.refresh();
    await page.keyboard.type('HOST:1/prices');
    await window.refresh(() => page.keyboard.press('Enter'));
    assert.equal((await companion.status()).config.server, 'http://localhost:1');
    assert.equal(await page.inputValue('#server-url'), 'http://localhost:1');
  });

  pageTest('shows a refused setting until one is saved', async (scene) => {
    const { folder, window, page } = scene;
    await window.choose('server-pick', { index: 0 });
    await page.selectOption('#server-pick', 'custom');
    await window.refresh();
    await page.fill('#server-url', 'http://a.example');
    await window.click('server-save');
    await window.click('install-now');
    await window.assertShows({
      'settings-error': "Couldn't save: http:// isn't allowed (use https://)",
      'server-save': 'Use',
    });
    assert.equal(await page.inputValue('#server-url'), 'http://a.example');

    const clearTheWay = obstructSaving(folder);
    await window.click('upload');
    await window.assertShows({ 'settings-error': /^Couldn't save: (?!http)./ });
    assert.equal(await page.isChecked('#upload'), true);

    clearTheWay();
    await window.click('upload');
    await window.assertShows({ 'settings-error': null, 'scan-uploads': /^off · / });
  }, FAILED_REQUEST);

  pageTest('finds the game in a folder, and installs into the one chosen', async (scene) => {
    const { companion, folder, window, page } = scene;
    const lookIn = async (root, settled) => {
      await page.fill('#wow-root', root);
      await window.click('wow-root-save');
      await companion.waitFor(({ addon }) => settled(addon));
      await window.refresh();
    };
    const listed = () => page.locator('#install-pick option').allTextContents();

    await lookIn(folder.path, ({ install }) => !install);
    await window.assertShows({
      'game-install': 'not found',
      'game-addon': 'not installed · Quillvane_App missing · ' +
        'No WoW install found. Pick its folder in the settings.',
    });
    assert.deepEqual(await listed(), []);

    const root = (folder.gameRoot = join(folder.path, `Jeux vidéo ${MARKUP}`));
    for (const flavor of ['_classic_beta_', '_retail_']) folder.installGame(flavor);
    await lookIn(root, ({ install }) => install);
    assert.deepEqual(await listed(), [`${root} · _classic_beta_`, `${root} · _retail_`]);

    await page.focus('#install-pick');
    folder.installGame('_ptr_');
    await companion.call('POST', 'addon/install');
    await companion.waitFor(({ addon }) => addon.installs.length === 3);
    await window.refresh();
    assert.equal((await listed()).length, 2, 'the list changed while the user was in it');

    await window.refresh(() => page.keyboard.press('ArrowDown'));
    await companion.waitFor(({ addon }) => addon.install === `${root}|_retail_`);
    await window.refresh();
    assert.ok((await window.text('game-install')).startsWith(`_retail_ in ${root}`));
    assert.equal(await page.inputValue('#install-pick'), `${root}|_retail_`);
    assert.ok(existsSync(join(root, '_retail_', 'Interface', 'AddOns', 'Quillvane')));
  });
}

function figures() {
  pageTest('shows the prices that were written', async (scene) => {
    const { companion, folder, service, window } = scene;
    await service.control('seed', { market: MARKETS[0], keys: 25, at: Date.now() - 7_300_000 });
    await companion.saveSettings({});
    await companion.waitFor(({ feed }) => feed.markets[0]?.keys === 25);
    await window.refresh();
    await window.assertShows({
      'feed-mode': /^hourly · via the CDN · written /,
      'feed-markets': /^normal alliance: 25 items, 2 h ago/,
      'feed-file': folder.pricesFile,
      'feed-error': null,
    });
  });

  pageTest('puts every state into words', async ({ window, status }) => {
    const now = 1_800_000_000_000;
    const secondsAgo = (seconds) => now / 1000 - seconds;
    const scanned = (seconds) =>
      ({ scans: { last_book: secondsAgo(seconds), last_book_auctions: 9 } });
    const inGame = (addon, game) => ({
      game: {
        strip: 'live', captureError: null, ...game,
        addon: { faction: 'Horde', phase: 0, progress: 4, total: 0, tables: {}, ...addon },
      },
    });
    const failed = (error) => ({ pairing: { code: 'A', state: 'failed', error } });
    const shifted = "The screen's colours are shifted (HDR, night light or a filter), " +
      "so the game's data can't be read.";

    for (const [id, changes, text] of [
      ['env', { server: { env: 'production' } }, null],
      ['env', { server: { env: 'unknown' } }, null],
      ['account-line', { server: { paired: true, host: 'a' } }, 'Paired with a.'],
      ['account-line', failed('disk full'), 'disk full'],
      ['account-line', failed(), 'Pairing failed. Pair this app again.'],
      ['game-install', { addon: { install: 'C:|_x_', game_running: true } }, '_x_ in C: (running)'],
      ['game-addon', { addon: { state: 'other', version: '2', note: 'Hm.' } },
        'installed (CurseForge or by hand), v2 · Quillvane_App ready · Hm.'],
      ['game-addon', { addon: { state: 'linked', version: undefined } }, /^a developer link · /],
      ['game-strip', { game: { captureError: 'locked' } }, "can't watch the screen: locked"],
      ['game-strip', inGame({}, { strip: 'stale' }), 'paused'],
      ['game-strip', inGame({}, { strip: 'gone', receiving: { held: 1, of: 0 } }),
        'not seen for a while · receiving scan'],
      ['game-strip', inGame({ faction: null, phase: 9 }), 'seen · ? · idle'],
      ['game-strip', inGame({ phase: 1 }), 'seen · Horde · browsing (4)'],
      ['game-strip', inGame({ phase: 2 }), 'seen · Horde · waiting for the auction house'],
      ['game-strip', inGame({ phase: 3, total: 8 }), 'seen · Horde · reading auctions (4 of 8)'],
      ['game-strip', inGame(
        { transfer: { sent: 7, chunks: 5, passes: 2 }, standingDown: true },
        { receiving: { held: 4, of: 5 } },
      ), 'seen · Horde · idle · sending 7 of 10 · standing down (Brindle scans) · ' +
        'receiving 4 of 5'],
      ['game-tables', {}, '—'],
      ['game-tables', inGame({}), 'none'],
      ['game-tables', inGame({ tables: { main: true } }), "the addon's own"],
      ['game-tables', inGame({
        tables: { appInUse: true, main: true, appAt: secondsAgo(60), mainAt: secondsAgo(86_400) },
      }), "this app's · this app's from 1 min ago · the addon's from 1 d ago"],
      ['game-warn', { game: { colorShift: 50 } }, null],
      ['game-warn', inGame({ ruleset: 'rp' }, { rulesetMismatch: true, colorShift: 51 }),
        `The game shows rp prices but this app is set to normal. ${shifted}`],
      ['book-last', {}, 'none this run'],
      ['book-last', scanned(-500), '9 auctions, just now'],
      ['book-last', scanned(3599), '9 auctions, 59 min ago'],
      ['book-last', scanned(86_399), '9 auctions, 23 h ago'],
      ['scan-uploads', { queue: { last_answer: { credited: true } } },
        '0 scans, 0 item names waiting · credited'],
      ['scan-uploads', {
        queue: { books: 1, names: 3, last_answer: { credited: false }, last_error: '503 busy' },
        elsewhere: [['a', 2, 1]],
      }, '1 scan, 3 item names waiting · not credited (?) · error: 503 busy · 3 waiting for a'],
      ['feed-mode', { feed: { mode: 'live', via: 'api', live_connected: true, written: now } },
        'after every change · via the API · connected · written just now'],
      ['feed-markets', { feed: { markets: [] } }, '—'],
      ['feed-markets', { feed: { markets: MARKETS.map((id) => ({ id, keys: 2, at: 0 })) } },
        'normal alliance: 2 items, never · normal horde: 2 items, never'],
    ]) {
      await window.draw({ ...status, now }, changes);
      await window.assertShows({ [id]: text });
    }
  });

  pageTest('takes foreign text as text, and fits it into the smallest window', async (scene) => {
    const { window, page, status } = scene;
    const text = MARKUP + 'W'.repeat(300);
    const id = `${text}|${text}`;
    await page.setViewportSize({ width: 420, height: 520 });
    await window.draw(status, {
      server: { env: text, host: text, email: text, paired: true },
      pairing: { code: text, state: 'waiting' },
      addon: { install: id, installs: [[id, text]], state: text, version: text, note: text },
      game: { captureError: text },
      queue: { last_error: text, last_answer: { credited: false, reason: text } },
      elsewhere: [[text, 1, 1]],
      feed: { file: text, error: text, markets: [{ id: `a.${text}`, keys: 1, at: 1 }] },
    });

    assert.equal(await page.locator('img').count(), 0);
    const sticksOut = (all) => all
      .filter((element) => element.getBoundingClientRect().right > globalThis.innerWidth)
      .map((element) => element.id || element.tagName);
    assert.deepEqual(await page.$$eval('body *', sticksOut), []);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 420);
  });
}

function keyboard() {
  pageTest('has a name for every control, and is worked by keyboard', async (scene) => {
    const { companion, window, page } = scene;
    await page.keyboard.press('Tab');
    await window.refresh(() => page.keyboard.press('Enter'));

    const controls = [
      ['button', 'Open the pairing page'], ['button', 'Cancel'], ['button', 'Pair this app'],
      ['combobox', 'WoW install'], ['button', 'Install the addon'],
      ['textbox', 'Another WoW folder'], ['button', 'Look there'],
      ['combobox', 'Market', 'ArrowDown'], ['combobox', 'Server'],
      ['textbox', 'Custom server address'], ['button', 'Use'],
      ['checkbox', 'Upload my scans', 'Space'], ['checkbox', 'Scan when I open the auction house'],
      ['checkbox', 'Enable auction scanning'], ['checkbox', 'Scan again while it stays open'],
      ['combobox', 'Scan when the data is older than'],
    ];
    assert.equal(await page.locator(':is(button, input, select):visible').count(), controls.length);

    await page.focus('#pair-open');
    for (const [role, name, key] of controls) {
      const control = page.getByRole(role, { name, exact: true });
      assert.ok(await control.evaluate((element) => element.matches(':focus-visible')), name);
      if (key) await window.refresh(() => page.keyboard.press(key));
      await page.keyboard.press('Tab');
    }
    const { ruleset, upload } = (await companion.status()).config;
    assert.deepEqual([ruleset, upload], ['pvp', false]);
  });
}

describe('the page', () => {
  before(async () => (browser = await launchChromium()));
  after(() => browser.close());

  for (const group of [account, settings, figures, keyboard]) describe(group.name, group);
});
