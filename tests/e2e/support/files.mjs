// The companion's files, read without the companion. Each reader throws on a damaged file.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';

/** The number of prices in each market of Prices.lua, which Lua itself has to load. */
export function pricesOnDisk({ folder }) {
  const script = `dofile() for _, m in ipairs(Quillvane_AppPrices.markets) do print(m.n) end`;
  const input = readFileSync(folder.pricesFile);
  const counts = execFileSync('lua5.1', ['-e', script], { input, encoding: 'utf8' });
  return counts.split('\n').filter(Boolean).map(Number);
}

/** The stale window in config.toml, which has to reach to its last line. */
export function staleMinutesOnDisk({ folder }) {
  const text = readFileSync(folder.configFile, 'utf8');
  assert.match(text, /^server = .*\ninstall = true\n$/s);
  return Number(text.match(/^stale_minutes = (\d+)$/m)[1]);
}

export function queueFolder({ folder, service }) {
  return join(folder.config, 'uploads', new URL(service.origin).host.replace(':', '_'));
}

/** The market's stored book, and what the index says of it. */
export function bookOnDisk(sandbox, market) {
  const packed = readFileSync(join(queueFolder(sandbox), 'books', `${market}.json.gz`));
  const text = gunzipSync(packed).toString();
  const index = JSON.parse(readFileSync(join(queueFolder(sandbox), 'books.json')));
  return { text, at: JSON.parse(text).at, indexed: index[market] };
}
