// From an uploaded order book to the market's prices.

import { MAX_U32 } from './bodies.mjs';

/** Per key the lowest buyout and the number of items on offer. Bid-only auctions set no price. */
function priceRows({ entries, at }) {
  const rows = new Map();
  for (const [key, unitPrice, stack, , count] of entries) {
    const [, lowest, quantity] = rows.get(key) ?? [key, null, 0];
    const price = lowest ?? (unitPrice || null);
    rows.set(key, [key, price, Math.min(quantity + stack * count, MAX_U32), at]);
  }
  for (const row of rows.values()) if (row[1] === null) row[2] = 0;
  return rows;
}

/** Takes the book into its market and announces the change. Returns why not, or null. */
export function takeBook({ markets, live }, book) {
  const market = markets.get(book.market);
  if (book.at === market.book) return 'duplicate';
  if (book.at < market.book) return 'stale';

  const offered = priceRows(book);
  const soldOut = market.rows()
    .filter(([key, price]) => book.complete && price !== null && !offered.has(key))
    .map(([key]) => [key, null, 0, book.at]);
  const rows = [...offered.values(), ...soldOut];

  const change = market.change(rows, { at: book.at });
  market.book = book.at;
  market.recordCloses(rows);
  market.cutSnapshot();
  live.announce(market.id, change);
  return null;
}
