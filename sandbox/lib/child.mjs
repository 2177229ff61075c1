// A program that never outlives us.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { basename } from 'node:path';
import { createInterface } from 'node:readline';
import { atExit } from './cleanup.mjs';
import { until } from './wait.mjs';

const LINE_POLL_MS = 2;

export class Child {
  /** The lines of its standard output that `nextLine` has not taken. */
  lines = [];
  /** All of its standard error. */
  errors = '';
  /** Its exit code, or the name of the signal that ended it. Undefined while it runs. */
  ending;

  #name;
  #process;
  #ended;

  /** `lastSignal` is what it gets when we end first. */
  constructor(program, args, { env, lastSignal = 'SIGKILL' } = {}) {
    this.#name = basename(program);
    // The kernel sends that signal even when we are killed outright. A session of its own keeps
    // the terminal's Ctrl-C from the child, so that we decide the order in which things end.
    const command = ['--pdeathsig', lastSignal, program, ...args];
    const child = spawn('setpriv', command, { env, detached: true });
    createInterface(child.stdout).on('line', (line) => this.lines.push(line));
    child.stderr.setEncoding('utf8').on('data', (text) => (this.errors += text));
    // That it has gone is reported by whoever waits for its answer.
    child.stdin.on('error', () => {});

    const withdraw = atExit(() => this.end(lastSignal));
    this.#process = child;
    this.#ended = once(child, 'close').then(([code, signal]) => {
      withdraw();
      this.ending = code ?? signal;
    });
  }

  get pid() {
    return this.#process.pid;
  }

  /** Throws when it has ended. */
  mustBeRunning() {
    if (this.ending === undefined) return;
    throw new Error(`${this.#name} ended with ${this.ending}\n${this.errors}`.trim());
  }

  writeLine(line) {
    this.#process.stdin.write(`${line}\n`);
  }

  /** Takes the oldest line of output, once there is one. */
  async nextLine() {
    const arrived = () => this.lines.length > 0 || this.mustBeRunning();
    await until(`a line from ${this.#name}`, arrived, { pollMs: LINE_POLL_MS });
    return this.lines.shift();
  }

  /** Sends the signal unless it has ended, and gives its `ending`. */
  async end(signal) {
    this.#process.kill(signal);
    try {
      const ended = () => this.ending !== undefined;
      await until(`${this.#name} to end on ${signal}`, ended, { pollMs: LINE_POLL_MS });
    } finally {
      this.#process.kill('SIGKILL');
      await this.#ended;
    }
    return this.ending;
  }
}
