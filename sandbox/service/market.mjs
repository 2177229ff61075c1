// One market: its price table, the snapshots cut from it and its stream of changes.
// A row is [key, price, quantity, time] and a day is [day number, price, quantity].

import { gzipSync } from 'node:zlib';

export const HOUR_MS = 3_600_000;
export const DAY_MS = 24 * HOUR_MS;

export const MARKET_IDS = ['normal', 'pvp', 'rp'].flatMap((ruleset) =>
  ['alliance', 'horde'].map((faction) => `forever.${ruleset}.${faction}.us`));

function lazy(make) {
  let value;
  return () => (value ??= make());
}

function packed(document) {
  return lazy(() => gzipSync(JSON.stringify(document), { level: 1 }));
}

export class Market {
  seq = 0;
  /** The time of the newest order book. */
  book = null;
  /** The newest snapshot, as `{ document, path }`. */
  snapshot;
  checkpoint = null;
  /** The listed changes after the checkpoint, as `[seq, url]`. */
  changes = [];

  #rows = new Map();
  #changedAt = new Map();
  #days = new Map();
  #scan = null;
  #newestRowTime = 0;
  #snapshotCount = 0;
  #now;
  #cdn;

  constructor(id, now, cdn) {
    this.id = id;
    this.#now = now;
    this.#cdn = cdn;
    this.cutSnapshot();
  }

  get size() {
    return this.#rows.size;
  }

  get scan() {
    return this.#scan;
  }

  get days() {
    return [...this.#days];
  }

  /** The rows changed at the service's time `since` or later, by ascending key. */
  rows(since = -Infinity) {
    const changed = [...this.#rows.values()].filter(([key]) => this.#changedAt.get(key) >= since);
    return changed.sort((a, b) => a[0] - b[0]);
  }

  /** Starts over with this table. Earlier changes are no longer listed. */
  replace({ rows = [], days = [], at = this.#now(), scan = at, book = null, seq = this.seq }) {
    this.#rows = new Map(rows.map(([key, price, quantity, time = at]) =>
      [key, [key, price, quantity, time]]));
    this.#changedAt = new Map(rows.map(([key]) => [key, at - 1]));
    this.#newestRowTime = this.rows().reduce((newest, row) => Math.max(newest, row[3]), at);
    this.#days = new Map(days);
    this.#scan = scan;
    Object.assign(this, { book, seq, checkpoint: null, changes: [] });
    this.cutSnapshot(at);
  }

  /** Publishes the table as it is now. */
  cutSnapshot(at = this.#now()) {
    const { id: market, scan, days } = this;
    const document = { v: 1, market, at, scan, rows: this.rows(), days, now: this.#now() };
    const path = `snap/v1/${market}/${++this.#snapshotCount}.json.gz`;
    this.snapshot = { document, path };
    this.#cdn.put(path, packed(document));
    this.#cdn.put(`snap/v1/${market}/latest.json`, () =>
      JSON.stringify({ v: 1, market, hour: Math.floor(at / HOUR_MS), at, path }));
  }

  /** Merges rows as the next change and publishes its file. Returns `{ seq, url, at }`. */
  change(given, { at = this.#nextRowTime(), listed = true, corrupt = false, url } = {}) {
    const rows = given.map(([key, price, quantity, time = at]) => [key, price, quantity, time]);
    this.#merge(rows);
    this.#scan = Math.max(this.#scan ?? at, at);
    const seq = ++this.seq;
    const published = this.#putChangeFile(`${seq}`, { at, rows }, corrupt);
    if (listed) this.changes.push([seq, url ?? published]);
    return { seq, url: url === undefined ? published : url, at };
  }

  /** Publishes the whole table under the current number, in place of the changes up to it. */
  makeCheckpoint({ corrupt = false } = {}) {
    const content = { at: this.#scan, rows: this.rows() };
    const url = this.#putChangeFile(`checkpoint-${this.seq}`, content, corrupt);
    this.checkpoint = { seq: this.seq, url };
    this.changes = [];
    return this.checkpoint;
  }

  /** Makes each priced row the close of its day. */
  recordCloses(rows) {
    for (const [key, price, quantity, time] of rows) {
      if (price === null) continue;
      const day = Math.floor(time / DAY_MS);
      const others = (this.#days.get(key) ?? []).filter(([other]) => other !== day);
      this.#days.set(key, [...others, [day, price, quantity]]);
    }
  }

  #nextRowTime() {
    return Math.max(this.#now(), this.#newestRowTime + 1);
  }

  #merge(rows) {
    // A client asks for rows since its snapshot's time, which a test may have put in the future.
    const changedAt = Math.max(this.#now(), this.snapshot.document.at);
    for (const row of rows) {
      const [key, , , time] = row;
      if (time < (this.#rows.get(key)?.[3] ?? -Infinity)) continue;
      this.#rows.set(key, row);
      this.#changedAt.set(key, changedAt);
      this.#newestRowTime = Math.max(this.#newestRowTime, time);
    }
  }

  #putChangeFile(name, content, corrupt) {
    const whole = packed({ v: 1, market: this.id, seq: this.seq, ...content });
    const cutShort = () => whole().subarray(0, whole().length >> 1);
    return this.#cdn.put(`live/v1/${this.id}/${name}.json.gz`, corrupt ? cutShort : whole);
  }
}
