// What the service has seen, for tests to read and to wait on.

export class Journal {
  requests = [];
  books = [];
  names = [];
  violations = [];
  #waiters = new Set();

  add(list, entry) {
    this[list].push(entry);
    this.changed();
  }

  violation(text) {
    this.add('violations', text);
  }

  changed() {
    for (const check of this.#waiters) check();
  }

  /** Resolves to true as soon as `holds()` does, or to false after the timeout. */
  until(holds, timeoutMs) {
    return new Promise((resolve) => {
      const finish = (held) => {
        clearTimeout(timer);
        this.#waiters.delete(check);
        resolve(held);
      };
      const check = () => holds() && finish(true);
      const timer = setTimeout(finish, timeoutMs, false).unref();
      this.#waiters.add(check);
      check();
    });
  }
}
