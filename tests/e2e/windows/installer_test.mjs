// The life of the program on a player's machine, under Wine: install, run, update, uninstall.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { until } from '../../../sandbox/lib/wait.mjs';
import { startService } from '../../../sandbox/service/service.mjs';
import * as tray from './tray.mjs';
import { startUpdateSite } from './update-site.mjs';
import * as wine from './wine.mjs';

const PROGRAM = 'build/windows/quillvane.exe';
const INSTALLER = 'build/windows/quillvane-setup.exe';
const [, VERSION] = readFileSync('build/windows/CMakeCache.txt', 'utf8').match(
  /^CMAKE_PROJECT_VERSION:\w+=(.+)$/m,
);
const OLD_VERSION = '0.0.1';

const DEFAULT_FOLDER = await wine.expand(String.raw`%LOCALAPPDATA%\Programs\quillvane`);
const CHOSEN_FOLDER = String.raw`C:\Spiele für mich`;
const UNINSTALL_KEY = String.raw`Uninstall\quillvane`;

const roaming = await wine.linuxPath(await wine.expand('%APPDATA%'));
const settings = join(roaming, 'quillvane');
const prefsFile = join(settings, 'desktop.json');
const local = await wine.linuxPath(await wine.expand('%LOCALAPPDATA%'));
const windowData = join(local, 'quillvane.app');
const temporary = await wine.linuxPath(await wine.expand('%TEMP%'));
const shortcut = join(roaming, 'Microsoft/Windows/Start Menu/Programs/quillvane.lnk');
const logFile = join(settings, 'desktop.log');

const log = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
const timesLogged = (text) => log().split(text).length - 1;
const waitFor = (what, probe) => until(what, probe, { explain: log });

const pageAddress = () => log().match(/app on (http\S+) /)?.[1];
const updateFolders = () =>
  readdirSync(temporary).filter((name) => name.startsWith('quillvane-update-'));

/** The version of the program that is running; undefined when none answers. */
async function runningVersion() {
  const answer = await fetch(`${pageAddress()}api/local/status`).catch(() => undefined);
  return (await answer?.json())?.version;
}

function waitForVersion(version) {
  return waitFor(`version ${version} to answer`, async () => (await runningVersion()) === version);
}

/** The prefix outlives the test, and Wine starts what the Run key names each time it boots. */
async function removeEveryTrace() {
  await wine.start('taskkill', '/f', '/im', 'quillvane.exe').exitCode();
  await wine.deleteRegistryKey('Run');
  await wine.deleteRegistryKey(UNINSTALL_KEY);
  const folders = await Promise.all([DEFAULT_FOLDER, CHOSEN_FOLDER].map(wine.linuxPath));
  const leftovers = updateFolders().map((name) => join(temporary, name));
  for (const path of [settings, shortcut, windowData, ...folders, ...leftovers]) {
    rmSync(path, { recursive: true, force: true, maxRetries: 5 });
  }
}

/** A machine that has never had the program, but for settings that keep it on loopback. */
async function freshMachine(t) {
  await removeEveryTrace();
  const service = await startService();
  t.after(() => service.close());
  mkdirSync(settings);
  writeFileSync(join(settings, 'config.toml'), `server = "${service.origin}"\nport = 0\n`);
}

/**
 * The installer of an earlier release of the same sources, which takes its updates from `site`.
 * It has a build folder of its own, so that the real release never holds these values.
 */
async function buildOldRelease(site) {
  const folder = 'build/windows-old';
  await wine.run('cmake', '--preset', 'windows', '-B', folder, '-DQVN_TESTS=OFF',
    `-DQVN_VERSION=${OLD_VERSION}`, `-DQVN_SERVICE_ORIGIN=${site.origin}`,
    `-DQVN_UPDATE_PUBLIC_KEY=${site.publicKey}`);
  await wine.run('cmake', '--build', folder, '--target', 'installer');
  return join(folder, 'quillvane-setup.exe');
}

/** Picks the update until its download starts: a check that is under way refuses it. */
async function installUpdate(site) {
  const refusals = () => timesLogged('update install failed: an update check');
  const downloads = site.downloads();
  const started = () => site.downloads() > downloads;
  await waitFor('the download', async () => {
    const refused = refusals();
    await tray.pick(tray.Item.installUpdate);
    await waitFor('the install to start or be refused', () => started() || refusals() > refused);
    return started();
  });
}

after(removeEveryTrace);

test('the program installs, runs once in the tray, quits and uninstalls', async (t) => {
  await freshMachine(t);
  const program = `${DEFAULT_FOLDER}\\quillvane.exe`;

  assert.equal(await wine.start(INSTALLER, '/S').exitCode(), 0);
  assert.equal(await wine.registryValue(UNINSTALL_KEY, 'DisplayVersion'), VERSION);
  assert.ok(existsSync(shortcut));
  assert.equal(await tray.showsIcon(), false);

  const running = wine.start(program);
  await waitForVersion(VERSION);
  assert.match(await (await fetch(pageAddress())).text(), /<title>quillvane<\/title>/);
  await waitFor('an icon in the tray', tray.showsIcon);
  const startsAtLogin = async () =>
    (await wine.registryValue('Run', 'quillvane')) === `"${program}" --autostart`;
  assert.deepEqual(JSON.parse(readFileSync(prefsFile)), { firstRunDone: true, reopen: false });
  assert.ok(await startsAtLogin());

  // Wine has no WebView2 runtime, so the log tells of each attempt to show the window.
  const windowAttempts = () => timesLogged("couldn't open the window: ");
  await waitFor('the first start to ask for the window', () => windowAttempts() === 1);
  assert.match(log(), /couldn't open the window: .*WebView2/);
  const logBefore = log();
  assert.equal(await wine.start(program).exitCode(), 0);
  await waitFor('the second start to ask for the window', () => windowAttempts() === 2);
  assert.ok(log().startsWith(logBefore));

  await tray.pick(tray.Item.quit);
  assert.equal(await running.exitCode(), 0);
  await waitFor('the icon to go', async () => !(await tray.showsIcon()));
  assert.doesNotMatch(log(), /ERROR/);

  // The uninstaller hands over to a copy of itself, which removes the folder last.
  mkdirSync(join(settings, 'uploads'), { recursive: true });
  writeFileSync(join(settings, 'uploads/books.json'), '{}');
  mkdirSync(join(windowData, 'EBWebView'), { recursive: true });
  const folder = await wine.linuxPath(DEFAULT_FOLDER);
  assert.equal(await wine.start(`${DEFAULT_FOLDER}\\uninstall.exe`, '/S').exitCode(), 0);
  await waitFor('the folder to go', () => !existsSync(folder));
  assert.equal(await wine.registryValue('Run', 'quillvane'), undefined);
  assert.equal(await wine.registryValue(UNINSTALL_KEY, 'DisplayVersion'), undefined);
  assert.ok(!existsSync(shortcut));
  assert.ok(!existsSync(windowData));
  assert.ok(!existsSync(prefsFile));
  assert.ok(existsSync(join(settings, 'config.toml')));
  assert.ok(existsSync(join(settings, 'uploads/books.json')));

  // Installed again, it is a first run again, and starts at login again.
  assert.equal(await wine.start(INSTALLER, '/S').exitCode(), 0);
  const again = wine.start(program);
  await waitFor('the start at login to be back', startsAtLogin);
  await waitFor('an icon in the tray', tray.showsIcon);
  await tray.pick(tray.Item.quit);
  assert.equal(await again.exitCode(), 0);
});

test('a passive installer waits for the program to quit, and then starts it again', async (t) => {
  await freshMachine(t);
  assert.equal(await wine.start(INSTALLER, '/S').exitCode(), 0);
  const running = wine.start(`${DEFAULT_FOLDER}\\quillvane.exe`);
  await waitFor('an icon in the tray', tray.showsIcon);

  const installer = wine.start(INSTALLER, '/PASSIVE');
  await waitFor('its progress window', () => wine.findWindow('^quillvane Setup'));
  assert.equal(await runningVersion(), VERSION);

  await tray.pick(tray.Item.quit);
  assert.equal(await running.exitCode(), 0);
  assert.equal(await installer.exitCode(), 0);
  await waitForVersion(VERSION);
});

test('an old release refuses a tampered update, and becomes the signed one', async (t) => {
  await freshMachine(t);
  const site = await startUpdateSite();
  t.after(() => site.close());

  // Wine would put quotes around an argument with a space, and this option takes none.
  const destination = `/D=${CHOSEN_FOLDER}`.split(' ');
  assert.equal(await wine.start(await buildOldRelease(site), '/S', ...destination).exitCode(), 0);
  const program = `${CHOSEN_FOLDER}\\quillvane.exe`;
  const running = wine.start(program);
  await waitForVersion(OLD_VERSION);
  const usualHeight = await tray.menuHeight();

  await site.publish(INSTALLER, VERSION, (bytes) => Buffer.concat([bytes, Buffer.of(0)]));
  await waitFor('the menu to offer the update', async () => {
    await tray.pick(tray.Item.checkForUpdates);
    return (await tray.menuHeight()) > usualHeight;
  });
  await installUpdate(site);
  await waitFor('the refusal', () => timesLogged("the update doesn't match its signature"));
  assert.equal(await runningVersion(), OLD_VERSION);

  await site.publish(INSTALLER, VERSION);
  await installUpdate(site);
  assert.equal(await running.exitCode(), 0);
  assert.equal(updateFolders().length, 1);
  await waitForVersion(VERSION);
  // Once the installer has ended, the new version removes the folder that it ran from.
  await waitFor("the update's folder to go", () => updateFolders().length === 0);
  assert.ok(readFileSync(await wine.linuxPath(program)).equals(readFileSync(PROGRAM)));
  assert.equal(await wine.registryValue(UNINSTALL_KEY, 'DisplayVersion'), VERSION);
});
