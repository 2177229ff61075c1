// Reads the three bodies that the companion posts, and accepts nothing it should not have sent.

import { gunzipSync } from 'node:zlib';
import { Violation } from './http.mjs';
import { MARKET_IDS } from './market.mjs';

export const MAX_U32 = 2 ** 32 - 1;
const KEY_BASE = 2 ** 31;
const PET_WITHOUT_SPECIES = 65_536;
const MAX_BOOK_ROWS = 200_000;
const MAX_BATCH_NAMES = 5000;
const MAX_NAME_BYTES = 255;
const MAX_TEXT_BYTES = 64 * 1024 * 1024;

const between = (low, high) => (value) => Number.isInteger(value) && value >= low && value <= high;
const orNull = (accepts) => (value) => value === null || accepts(value);

const isAmount = between(0, Number.MAX_SAFE_INTEGER);
const isCount = between(1, MAX_U32);
const isKey = (key) =>
  isAmount(key) && key % KEY_BASE !== 0 && Math.floor(key / KEY_BASE) !== PET_WITHOUT_SPECIES;
const isName = (name) =>
  typeof name === 'string' && between(1, MAX_NAME_BYTES)(Buffer.byteLength(name));

const ENTRY = [isKey, isAmount, isCount, between(0, 4), isCount];
const BID_ROW = [...ENTRY, orNull(isAmount), orNull(isAmount), orNull(isAmount)];
const NAME_ROW = [isKey, isName, between(0, 8), between(0, MAX_U32), between(0, 7)];

function demand(holds, complaint) {
  if (!holds) throw new Violation(422, 'invalid', complaint);
}

function demandHeader(request, name, expected) {
  if (request.headers[name] === expected) return;
  throw new Violation(415, 'unsupported', `${name} must be ${expected ?? 'absent'}`);
}

function demandKeys(value, ...forms) {
  const keys = Object.keys(value ?? {}).join();
  demand(forms.includes(keys), `the keys must be ${forms.join(' or ')}, not ${keys}`);
}

function demandRows(name, rows, columns, least, most) {
  demand(Array.isArray(rows) && between(least, most)(rows.length),
    `${name} must be a list of ${least} to ${most} rows`);
  const bad = rows.findIndex((row) => !Array.isArray(row) || row.length !== columns.length ||
    !columns.every((accepts, column) => accepts(row[column])));
  demand(bad < 0, `${name}[${bad}] is not valid: ${JSON.stringify(rows[bad])}`);
}

function decode(body, gzipped) {
  try {
    const plain = gzipped ? gunzipSync(body, { maxOutputLength: MAX_TEXT_BYTES }) : body;
    const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(plain);
    return { text, value: JSON.parse(text) };
  } catch (error) {
    throw new Violation(400, 'unreadable', error.message);
  }
}

function readJson(request, { gzipped = false } = {}) {
  demandHeader(request, 'content-type', 'application/json');
  demandHeader(request, 'content-encoding', gzipped ? 'gzip' : undefined);
  const { text, value } = decode(request.body, gzipped);
  // Writing it again shows up spaces, repeated keys, needless escapes and numbers such as 1.0.
  demand(JSON.stringify(value) === text, 'the body is not compact JSON');
  return { text, value };
}

function compareEntries(a, b) {
  return a[0] - b[0] || a[1] - b[1] || a[2] - b[2] || a[3] - b[3];
}

function demandBidsOfEntries({ entries, bidEntries }) {
  demandRows('bidEntries', bidEntries, BID_ROW, 0, MAX_BOOK_ROWS);
  const identity = (row) => row.slice(0, 4).join();
  const known = new Set(entries.map(identity));
  const stray = bidEntries.findIndex((row) => !known.has(identity(row)));
  demand(stray < 0, `bidEntries[${stray}] belongs to no entry`);
}

/** Returns the order book and the exact text that it came as. */
export function readBook(request) {
  const { text, value: book } = readJson(request, { gzipped: true });
  const keys = 'market,at,complete,auctions,entries';
  demandKeys(book, keys, `${keys},bidEntries`);
  demand(MARKET_IDS.includes(book.market), `${book.market} is not a market`);
  demand(isAmount(book.at), 'at must be a time in milliseconds');
  demand(typeof book.complete === 'boolean', 'complete must be true or false');

  const { entries } = book;
  demandRows('entries', entries, ENTRY, 1, MAX_BOOK_ROWS);
  demand(entries.every((entry, i) => i === 0 || compareEntries(entries[i - 1], entry) < 0),
    'entries must ascend by key, price, stack and band');
  demand(book.auctions === entries.reduce((sum, entry) => sum + entry[4], 0),
    'auctions must be the sum of the counts');
  if ('bidEntries' in book) demandBidsOfEntries(book);
  return { book, text };
}

export function readNames(request) {
  const { value: batch } = readJson(request);
  demandKeys(batch, 'build,items');
  demand(typeof batch.build === 'string' && /^[0-9.]{1,32}$/.test(batch.build),
    'build must be digits and dots');
  demandRows('items', batch.items, NAME_ROW, 1, MAX_BATCH_NAMES);
  return batch;
}

export function readDeviceName(request) {
  const { value } = readJson(request);
  demandKeys(value, 'name');
  demand(typeof value.name === 'string' && /^\P{Cc}{1,64}$/u.test(value.name),
    'name must be 1 to 64 printable characters');
  return value.name;
}
