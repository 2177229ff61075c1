// Everything that one running service knows.

import { Accounts } from './accounts.mjs';
import { Cdn } from './cdn.mjs';
import { Faults } from './faults.mjs';
import { Refusal } from './http.mjs';
import { Journal } from './journal.mjs';
import { Live } from './live.mjs';
import { MARKET_IDS, Market } from './market.mjs';

export function changeSettings(settings, changes) {
  const unknown = Object.keys(changes).find((name) => !(name in settings));
  if (unknown) throw new Refusal(400, 'bad_control', `no setting is called ${unknown}`);
  return Object.assign(settings, changes);
}

export function createState(origin, chosenSettings) {
  const cdn = new Cdn(origin);
  const journal = new Journal();
  const settings = changeSettings({
    env: 'sandbox',
    email: 'player@example.com',
    features: [],
    cdnBase: cdn.base,
    pairingMs: 10 * 60_000,
    now: null,
    rolesOnConnect: false,
  }, chosenSettings);
  const now = () => settings.now ?? Date.now();

  return {
    origin,
    settings,
    now,
    cdn,
    journal,
    down: false,
    accounts: new Accounts(now),
    markets: new Map(MARKET_IDS.map((id) => [id, new Market(id, now, cdn)])),
    catalogue: { build: '', names: new Map() },
    live: new Live(journal),
    faults: new Faults(),
  };
}
