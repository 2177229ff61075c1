// The one account, its device tokens and the pairings that lead to them.

import { randomBytes, randomInt, randomUUID } from 'node:crypto';

const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

function newCode() {
  const group = () =>
    Array.from({ length: 4 }, () => CODE_ALPHABET[randomInt(CODE_ALPHABET.length)]).join('');
  return `${group()}-${group()}`;
}

function bareCode(code) {
  return code.replace(/[^A-Za-z0-9]/g, '');
}

export class Accounts {
  tokens = new Set();
  pairings = [];
  #now;

  constructor(now) {
    this.#now = now;
  }

  mintToken(token = `qvn_${randomBytes(24).toString('base64url')}`) {
    this.tokens.add(token);
    return token;
  }

  startPairing(name, lifetimeMs) {
    const pairing = {
      name,
      code: newCode(),
      pairId: randomUUID(),
      expires: this.#now() + lifetimeMs,
      status: 'waiting',
    };
    this.pairings.push(pairing);
    return pairing;
  }

  /** The pairing with this id, unless it has lapsed. */
  byId(pairId) {
    return this.#current().find((pairing) => pairing.pairId === pairId);
  }

  /** The pairing with this code, with or without its hyphen, unless it has lapsed. */
  byCode(code) {
    return this.#current().find((pairing) => bareCode(pairing.code) === bareCode(code));
  }

  newest() {
    return this.#current().at(-1);
  }

  confirm(pairing) {
    pairing.status = 'paired';
    pairing.token ??= this.mintToken();
  }

  #current() {
    const now = this.#now();
    return this.pairings.filter(({ status, expires }) => status !== 'expired' && now <= expires);
  }
}
