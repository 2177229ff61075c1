// Made-up price tables of any size. The same arguments always give the same table.

import { DAY_MS, HOUR_MS } from './market.mjs';

const KEY_BASE = 2 ** 31;
const WEEK_DAYS = 7;
const SUFFIXED_EVERY = 10;

/** Returns a function that draws whole numbers from 0 up to, and without, its argument. */
function generator(seed) {
  let state = seed >>> 0;
  return (bound) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * bound);
  };
}

/** Items 1 to `keys`, every tenth with a suffix, each with a close for every day of the week. */
export function generateTable(keys, at, seed) {
  const draw = generator(seed);
  const firstDay = Math.floor(at / DAY_MS) - (WEEK_DAYS - 1);
  const rows = [];
  const days = [];
  for (let item = 1; item <= keys; item++) {
    const key = item + KEY_BASE * (item % SUFFIXED_EVERY === 0 ? 1 + draw(4000) : 0);
    const usual = 10 + draw(10 ** (2 + draw(5)));
    const price = () => Math.ceil(usual * (0.8 + draw(400) / 1000));
    const close = (_, offset) => [firstDay + offset, price(), 1 + draw(500)];
    rows.push([key, price(), 1 + draw(500), at - draw(HOUR_MS)]);
    days.push([key, Array.from({ length: WEEK_DAYS }, close)]);
  }
  return { rows, days, at };
}
