// The real program, seen from outside: its process, its local API and its log.

import { existsSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { text } from 'node:stream/consumers';
import { Child } from './child.mjs';
import { COMPANION_PROGRAM, DEAD_PROXY, environment } from './programs.mjs';
import { until } from './wait.mjs';

const LOG_LINES_IN_ERRORS = 25;

/** One request on a connection of its own, so that none is left over from an earlier process. */
async function exchange(url, method, body) {
  const headers = body === undefined ? {} : { 'content-type': 'application/json' };
  const response = await new Promise((resolve, reject) => {
    request(url, { method, headers, agent: false }, resolve).on('error', reject).end(body);
  });
  return { status: response.statusCode, body: await text(response) };
}

export class Companion {
  /** The page's address, with a slash at its end. Each start has another. */
  address;
  /** The running process, or the last one. */
  child;

  #folder;
  #env;

  /** Without a `display` the program reports that it cannot capture. */
  constructor({ folder, display, env }) {
    const own = { APPDATA: folder.path, HOME: folder.path, https_proxy: DEAD_PROXY };
    this.#folder = folder;
    this.#env = environment(own, display?.env, env);
  }

  /** Resolves once the local API answers. It may be started again after it has ended. */
  async start() {
    await this.launch();
    await this.status();
  }

  /** Resolves once the program is up, whether or not its core could start. */
  async launch() {
    this.child = new Child(COMPANION_PROGRAM, [], { env: this.#env });
    this.address = undefined;
    while (!this.address) this.address = (await this.child.nextLine()).match(/^page: (.*)/)?.[1];
  }

  /** Asks it to quit. Throws unless it exits with 0, as it does not after a sanitizer's report. */
  async stop() {
    if ((await this.child.end('SIGTERM')) !== 0) this.child.mustBeRunning();
  }

  /** Ends it outright. */
  async kill() {
    await this.child?.end('SIGKILL');
  }

  /** What it has logged since it last started. */
  log() {
    const file = join(this.#folder.config, 'desktop.log');
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  /** Gives `{ status, body }` for a path below the page's address. */
  async request(method, path, body) {
    try {
      return await exchange(new URL(path, this.address), method, JSON.stringify(body));
    } catch (error) {
      const details = `${this.child.errors}${this.#logTail()}`;
      throw new Error(`${method} ${path}: ${error.message}\n${details}`);
    }
  }

  /** Calls a route of the local API and gives its JSON. Throws unless it answers 200. */
  async call(method, route, body = method === 'GET' ? undefined : {}) {
    const answer = await this.request(method, `api/local/${route}`, body);
    if (answer.status !== 200) throw new Error(`${route}: ${answer.status} ${answer.body}`);
    return JSON.parse(answer.body);
  }

  status() {
    return this.call('GET', 'status');
  }

  /** Saves a change of the settings, which also starts the price feed afresh. */
  saveSettings(patch) {
    return this.call('PUT', 'settings', patch);
  }

  /** Gives the first status that meets `condition`. `options` are those of `until`. */
  waitFor(condition, options) {
    let status;
    const met = async () => (await condition((status = await this.status()))) && status;
    const explain = () => `the last status: ${JSON.stringify(status)}\n${this.#logTail()}`;
    return until(`${condition}`, met, { explain, ...options });
  }

  #logTail() {
    return this.log().split('\n').slice(-LOG_LINES_IN_ERRORS).join('\n');
  }
}
