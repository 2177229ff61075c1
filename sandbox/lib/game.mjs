// The simulated game, driven through the commands of ../game/README.md.

import { Child } from './child.mjs';
import { GAME_PROGRAM, environment } from './programs.mjs';

/** The addon asks the auction house for a scan no more often than this. */
const SCAN_INTERVAL_SECONDS = 1200;

/** Reads a line such as "item=2589 lowest=12 name=Linen Cloth". A name comes last. */
function parseRecord(line) {
  const [numbers, name] = line.split(' name=');
  const fields = numbers.split(' ').map((field) => field.split('='));
  const record = Object.fromEntries(fields.map(([key, value]) => [key, Number(value)]));
  return name === undefined ? record : { ...record, name };
}

/** An amount as a tooltip words it: "1g 20s 5c". */
function coins(copper) {
  const silver = Math.floor(copper / 100);
  const counts = { g: Math.floor(silver / 100), s: silver % 100, c: copper % 100 };
  const shown = Object.entries(counts).filter(([, count]) => count > 0);
  return shown.map(([coin, count]) => `${count}${coin}`).join(' ');
}

export class Game {
  #child;
  #lastAnswer = Promise.resolve();

  /** Resolves once the player is logged in. `options` are the game's own, such as `auctions`. */
  static async start({ display, ...options }) {
    const args = Object.entries(options).flatMap(([name, value]) => [`--${name}`, `${value}`]);
    const game = new Game();
    game.#child = new Child(GAME_PROGRAM, args, { env: environment(display.env) });
    while ((await game.#child.nextLine()) !== 'ready');
    return game;
  }

  /** Gives the lines of the answer, or throws the game's refusal. Commands take turns. */
  command(line) {
    const answer = this.#lastAnswer.then(() => this.#ask(line));
    this.#lastAnswer = answer.catch(() => {});
    return answer;
  }

  /** Each good on offer: `{ item, suffix, species, auctions, quantity, lowest, name }`. */
  async offers() {
    return (await this.command('offers')).map(parseRecord);
  }

  /** Throws unless the first good's tooltip shows the house's price. Gives `{ offer, lines }`. */
  async checkTooltip() {
    const [offer] = await this.offers();
    const lines = await this.command(`tooltip ${offer.item}`);
    const expected = `Lowest ${coins(offer.lowest)} · ${offer.quantity} listed`;
    if (lines.some((line) => line.startsWith(expected))) return { offer, lines };
    throw new Error(`the tooltip lacks "${expected}":\n${lines.join('\n')}`);
  }

  /** Comes back to the auction house when it will answer again, which starts another scan. */
  async scanAgain() {
    for (const line of ['close', `skip ${SCAN_INTERVAL_SECONDS}`, 'open']) await this.command(line);
  }

  /** Ends it at once, as a crash would. */
  kill() {
    return this.#child.end('SIGKILL');
  }

  async #ask(command) {
    this.#child.writeLine(command);
    const lines = [];
    for (;;) {
      const line = await this.#child.nextLine();
      if (line === 'ok') return lines;
      if (!line.startsWith('  ')) throw new Error(`the game refused "${command}": ${line}`);
      lines.push(line.slice(2));
    }
  }
}
