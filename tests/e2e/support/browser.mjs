// The window's page in the system's Chromium.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import { PATIENCE_MS, until } from '../../../sandbox/lib/wait.mjs';

const REFRESH_MS = 2000;
const STATUS_ROUTE = '**/api/local/status';

export function launchChromium() {
  const candidates = process.env.PATH.split(delimiter).map((folder) => join(folder, 'chromium'));
  const executablePath = candidates.find(existsSync);
  if (!executablePath) throw new Error('chromium is not on the PATH; run scripts/setup');
  return chromium.launch({ executablePath });
}

/** Lays `changes` over `value`, object by object. */
function merged(value, changes) {
  if (value?.constructor !== Object || changes?.constructor !== Object) return changes;
  const changed = Object.entries(changes).map(([key, part]) => [key, merged(value[key], part)]);
  return { ...value, ...Object.fromEntries(changed) };
}

/** The page, with a clock that moves only when a test lets the page refresh. */
export class Window {
  /** The browser's own handle. */
  page;
  /** What the console has shown as an error, such as an exception or a policy violation. */
  errors = [];

  static async open(browser, address) {
    const window = new Window();
    const page = (window.page = await browser.newContext().then((context) => context.newPage()));
    page.setDefaultTimeout(PATIENCE_MS);
    page.on('pageerror', (error) => window.errors.push(`${error}`));
    page.on('console', (line) => line.type() === 'error' && window.errors.push(line.text()));
    await page.setViewportSize({ width: 520, height: 720 });
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(PATIENCE_MS);
    await page.goto(address);
    await window.#rendered();
    return window;
  }

  close() {
    return this.page.context().close();
  }

  /** An element's text, or null while it is hidden. */
  text(id) {
    const read = (element) => (element.closest('.hidden') ? null : element.textContent);
    return this.page.$eval(`#${id}`, read);
  }

  /** Lets the page's timer fire, without waiting for what comes of it. */
  tick() {
    return this.page.clock.runFor(REFRESH_MS);
  }

  /** Does `action`, by default a `tick`, and waits until the page has drawn a status again. */
  async refresh(action = () => this.tick()) {
    await this.page.$eval('#version', (version) => (version.textContent = ''));
    await action();
    await this.#rendered();
  }

  /** Clicks what makes the page call the core, and waits for the refresh that follows. */
  click(id) {
    return this.refresh(() => this.page.click(`#${id}`));
  }

  choose(id, option) {
    return this.refresh(() => this.page.selectOption(`#${id}`, option));
  }

  /** Draws `status` with `changes`, in place of the core's own. */
  async draw(status, changes) {
    const json = merged(status, changes);
    await this.page.route(STATUS_ROUTE, (route) => route.fulfill({ json }));
    await this.refresh();
    await this.page.unroute(STATUS_ROUTE);
  }

  /** `expected` gives by id a whole text, a pattern, or null for what must be hidden. */
  async assertShows(expected) {
    for (const [id, wanted] of Object.entries(expected)) {
      const text = await this.text(id);
      if (wanted instanceof RegExp) assert.match(text, wanted);
      else assert.deepEqual({ [id]: text }, { [id]: wanted });
    }
  }

  #rendered() {
    const explain = () => this.errors.join('\n');
    return until('the page to draw a status', () => this.text('version'), { explain });
  }
}
