// The content-delivery network: files under /cdn/ on the service's own port.

export class Cdn {
  #files = new Map();

  constructor(origin) {
    this.base = `${origin}/cdn/`;
  }

  /** Publishes what `content()` gives under `path`, and returns the file's address. */
  put(path, content) {
    this.#files.set(path, content);
    return this.base + path;
  }

  get(path) {
    return this.#files.get(path)?.();
  }
}
