// The window's page. It draws everything afresh from the core's status document, and puts text
// into the page only as text: much of it comes from the service or from a path.

/**
 * @typedef {{ version: string, now: number, config: Config, server: ServerStatus,
 *   pairing: Pairing | null, feed: FeedStatus, addon: AddonStatus, scans: ScansStatus,
 *   queue: QueueStatus, elsewhere: [host: string, nameBatches: number, books: number][],
 *   game: Game }} Status
 *
 * @typedef {{ server: string, ruleset: string, upload: boolean,
 *   scan: { on: boolean, book: boolean, live: boolean, staleMinutes: number },
 *   wow: { root: string | null, flavor: string | null, install: boolean } }} Config
 *
 * @typedef {{ url: string, host: string, env: string, paired: boolean, token_refused: boolean,
 *   email?: string, features: string[], error?: string }} ServerStatus
 *
 * @typedef {{ code: string, url: string, state: "waiting" | "paired" | "failed" | "expired",
 *   expires: number, error?: string }} Pairing
 *
 * @typedef {{ mode: string, via?: string, cdn?: string, live_connected: boolean,
 *   markets: FeedMarket[], file?: string, written?: number, error?: string }} FeedStatus
 *
 * @typedef {{ id: string, at: number, scan: number, keys: number }} FeedMarket
 *
 * @typedef {{ state: string, version?: string, bundled: string, note?: string, install?: string,
 *   installs: [id: string, folder: string][], addons_dir?: string, app_folder: boolean,
 *   game_running: boolean }} AddonStatus
 *
 * @typedef {{ books: number, last_book?: number, last_book_auctions: number }} ScansStatus
 *
 * @typedef {{ books: number, names: number, names_sent: number, last_book_sent?: number,
 *   last_answer?: { at: number, credited: boolean, reason?: string },
 *   last_error?: string }} QueueStatus
 *
 * @typedef {{ strip: string, addon: GameAddon | null, captureError: string | null,
 *   colorShift: number, lastColorError: number, crcFail: number, refused: number, hdr: boolean,
 *   receiving: { held: number, of: number } | null, rulesetMismatch: boolean }} Game
 *
 * @typedef {{ addonBuild: number, serverTime: number, faction: string | null,
 *   ruleset: string | null, phase: number, progress: number, total: number, backoff: number,
 *   lastResult: number, lastItems: number, lastScanAt: number, lastBookAt: number,
 *   staleMinutes: number, scanOn: boolean, bookOn: boolean, liveOn: boolean, ahOpen: boolean,
 *   inCombat: boolean, throttled: boolean, standingDown: boolean, missingApi: boolean,
 *   errors: boolean, appLoaded: boolean,
 *   tables: { app: boolean, appAt: number, appInUse: boolean, appInvalid: boolean,
 *     main: boolean, mainAt: number, mainInvalid: boolean },
 *   transfer: { id: number, chunks: number, sent: number, pass: number, passes: number } | null
 * }} GameAddon
 */

const REFRESH_MS = 2000;
const TOLERATED_SHIFTED_FRAMES = 50;
const PRESETS = ["@QVN_SERVICE_ORIGIN@", "@QVN_DEV_ORIGIN@"];
const UNMARKED_ENVS = ["", "production", "unknown"];
const PHASES = [
  "idle", "browsing", "waiting for the auction house", "reading auctions", "preparing scan",
];
const PHASES_WITH_PROGRESS = [1, 3];
const SCAN_SWITCHES = /** @type {const} */ (["on", "book", "live"]);
const ADDON_STATES = new Map([
  ["missing", "not installed"],
  ["ours", "installed by this app"],
  ["other", "installed (CurseForge or by hand)"],
  ["linked", "a developer link"],
]);
const STRIP_STATES = new Map([
  ["live", "seen"],
  ["stale", "paused"],
  ["gone", "not seen for a while"],
  ["never", "not seen yet"],
]);

/** @type {Status | null} */
let last = null;
/** The user is in the middle of a setting, so a refresh leaves the controls alone. */
let editing = false;
/** Why pairing could not start. It takes the account line's place until the next action. */
let pairFailure = "";

// Elements

/** @param {string} id */
function element(id) {
  const found = document.getElementById(id);
  if (!found) throw new Error(`#${id} is missing`);
  return found;
}

/** @param {string} id */
const input = (id) => /** @type {HTMLInputElement} */ (element(id));

/** @param {string} id */
const select = (id) => /** @type {HTMLSelectElement} */ (element(id));

/** @param {string} id @param {boolean} visible */
function show(id, visible) {
  element(id).classList.toggle("hidden", !visible);
}

/** @param {string} id @param {string} text */
function setText(id, text) {
  // Writing the same text again would drop the user's selection and repeat it to a screen reader.
  if (element(id).textContent !== text) element(id).textContent = text;
}

/** Shows a warning, or hides it when the text is empty. @param {string} id @param {string} text */
function setWarning(id, text) {
  setText(id, text);
  show(id, text !== "");
}

// Texts

/** Joins the pieces that are there. @param {...(string | false | 0 | null | undefined)} pieces */
function dotted(...pieces) {
  return pieces.filter(Boolean).join(" · ");
}

/** @param {number | undefined} timeMs @param {number} nowMs */
function ago(timeMs, nowMs) {
  if (!timeMs) return "never";
  const seconds = Math.max(0, (nowMs - timeMs) / 1000);
  if (seconds < 60) return "just now";
  if (seconds < 3600) return `${Math.floor(seconds / 60)} min ago`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)} h ago`;
  return `${Math.floor(seconds / 86400)} d ago`;
}

/** An install's id is its root and its flavor, joined by "|". @param {string} id */
function splitInstall(id) {
  const bar = id.lastIndexOf("|");
  return { root: id.slice(0, bar), flavor: id.slice(bar + 1) };
}

/** @param {Status} status */
function accountText({ server: { host, email, paired, token_refused }, pairing }) {
  if (pairing?.state === "failed") return pairing.error || "Pairing failed. Pair this app again.";
  if (pairing?.state === "expired") return "This pairing code expired. Pair this app again.";
  if (token_refused) return `${host} refused this app's pairing. Pair it again.`;
  if (paired) return `Paired with ${host}${email ? ` as ${email}` : ""}.`;
  return `Not paired with ${host}. Pair it to upload your scans.`;
}

/** @param {AddonStatus} addon */
function installText({ install, game_running }) {
  if (!install) return "not found";
  const { root, flavor } = splitInstall(install);
  return `${flavor} in ${root}${game_running ? " (running)" : ""}`;
}

/** @param {AddonStatus} addon */
function addonText({ state, version, app_folder, note }) {
  return dotted(
    (ADDON_STATES.get(state) ?? state) + (version ? `, v${version}` : ""),
    app_folder ? "Quillvane_App ready" : "Quillvane_App missing",
    note,
  );
}

/** @param {GameAddon} addon */
function activityText({ faction, phase, progress, total, transfer, standingDown }) {
  const figure = total ? `${progress} of ${total}` : progress;
  return dotted(
    faction ?? "?",
    (PHASES[phase] ?? "idle") + (PHASES_WITH_PROGRESS.includes(phase) ? ` (${figure})` : ""),
    transfer && `sending ${transfer.sent} of ${transfer.chunks * transfer.passes}`,
    standingDown && "standing down (Brindle scans)",
  );
}

/** @param {Game} game */
function stripText({ strip, captureError, addon, receiving }) {
  return dotted(
    captureError ? `can't watch the screen: ${captureError}` : STRIP_STATES.get(strip) ?? strip,
    addon && strip === "live" && activityText(addon),
    receiving &&
      (receiving.of > 0 ? `receiving ${receiving.held} of ${receiving.of}` : "receiving scan"),
  );
}

/** @param {Status} status */
function tablesText({ game: { addon }, now }) {
  if (!addon) return "—";
  const { appInUse, appAt, main, mainAt } = addon.tables;
  const otherwise = main ? "the addon's own" : "none";
  return dotted(
    appInUse ? "this app's" : otherwise,
    appAt && `this app's from ${ago(appAt * 1000, now)}`,
    mainAt && `the addon's from ${ago(mainAt * 1000, now)}`,
  );
}

/** @param {Status} status */
function gameWarning({ game: { rulesetMismatch, addon, colorShift }, config }) {
  return [
    rulesetMismatch && addon &&
      `The game shows ${addon.ruleset} prices but this app is set to ${config.ruleset}.`,
    colorShift > TOLERATED_SHIFTED_FRAMES &&
      "The screen's colours are shifted (HDR, night light or a filter), " +
      "so the game's data can't be read.",
  ].filter(Boolean).join(" ");
}

/** @param {Status} status */
function lastScanText({ scans: { last_book, last_book_auctions }, now }) {
  if (last_book === undefined) return "none this run";
  return `${last_book_auctions} auctions, ${ago(last_book * 1000, now)}`;
}

/** @param {Status} status */
function uploadsText({ config, queue, elsewhere }) {
  const answer = queue.last_answer;
  return dotted(
    !config.upload && "off",
    `${queue.books} scan${queue.books === 1 ? "" : "s"}, ${queue.names} item names waiting`,
    answer && (answer.credited ? "credited" : `not credited (${answer.reason ?? "?"})`),
    queue.last_error && `error: ${queue.last_error}`,
    ...elsewhere.map(([host, batches, books]) => `${batches + books} waiting for ${host}`),
  );
}

/** @param {Status} status */
function feedModeText({ feed: { mode, via, live_connected, written }, now }) {
  return dotted(
    mode === "live" ? "after every change" : "hourly",
    via && `via ${via === "cdn" ? "the CDN" : "the API"}`,
    live_connected && "connected",
    written && `written ${ago(written, now)}`,
  );
}

/** @param {Status} status */
function marketsText({ feed, now }) {
  const texts = feed.markets.map(({ id, keys, at }) =>
    `${id.split(".").slice(1, 3).join(" ")}: ${keys} items, ${ago(at * 1000, now)}`);
  return dotted(...texts) || "—";
}

// Rendering

/** @param {Status} status */
function renderHeader({ version, server: { env } }) {
  setText("version", `v${version}`);
  setText("env", env);
  show("env", !UNMARKED_ENVS.includes(env));
}

/** @param {Status} status */
function renderAccount(status) {
  const { server, pairing } = status;
  const waiting = pairing?.state === "waiting";
  setText("account-line", pairFailure || accountText(status));
  show("pairing", waiting);
  if (pairing) {
    setText("pair-code", pairing.code);
    setText("pair-state", waiting ? "Waiting for you to confirm…" : pairing.state);
  }
  show("pair-start", !server.paired || server.token_refused);
  show("unpair", server.paired);
}

/** @param {AddonStatus} addon */
function renderInstalls({ installs, install }) {
  const list = select("install-pick");
  const ids = installs.map(([id]) => id);
  const unchanged = list.value === install && list.length === ids.length &&
    ids.every((id, index) => list.options[index].value === id);
  // Rebuilding would disturb the list if the user has just opened it again.
  if (unchanged) return;
  list.replaceChildren(...ids.map((id) =>
    new Option(id.replace("|", " · "), id, false, id === install)));
}

/** @param {Status} status */
function renderGame(status) {
  setText("game-install", installText(status.addon));
  setText("game-addon", addonText(status.addon));
  setText("game-strip", stripText(status.game));
  setText("game-tables", tablesText(status));
  setWarning("game-warn", gameWarning(status));
  if (!editing) renderInstalls(status.addon);
}

/** @param {Status} status */
function renderScans(status) {
  setText("book-last", lastScanText(status));
  setText("scan-uploads", uploadsText(status));
}

/** @param {Status} status */
function renderFeed(status) {
  setText("feed-mode", feedModeText(status));
  setText("feed-markets", marketsText(status));
  setText("feed-file", status.feed.file ?? "—");
  setWarning("feed-error", status.feed.error ?? "");
}

/** @param {Config} config */
function renderSettings({ ruleset, server, upload, scan }) {
  const custom = !PRESETS.includes(server);
  select("ruleset").value = ruleset;
  select("server-pick").value = custom ? "custom" : server;
  // Only picking a preset hides the field, so that an address that was refused can be corrected.
  if (custom) {
    show("server-custom", true);
    input("server-url").value = server;
  }
  input("upload").checked = upload;
  for (const key of SCAN_SWITCHES) input(`scan-${key}`).checked = scan[key];
  select("stale").value = String(scan.staleMinutes);
}

/** @param {Status} status */
function render(status) {
  last = status;
  renderHeader(status);
  renderAccount(status);
  renderGame(status);
  renderScans(status);
  renderFeed(status);
  if (!editing) renderSettings(status.config);
}

// Requests

async function refresh() {
  try {
    const answer = await fetch("/api/local/status");
    if (answer.ok) render(await answer.json());
  } catch {
    setText("account-line", "The app's core isn't answering.");
  }
}

/** Gives the core's answer, or throws its reason. @param {string} path @param {object} body */
async function send(path, body, method = "POST") {
  const headers = { "content-type": "application/json" };
  const answer = await fetch(path, { method, headers, body: JSON.stringify(body) });
  if (answer.ok) return answer.json();
  const refusal = await answer.json().catch(() => ({}));
  throw new Error(refusal?.message || refusal?.error || String(answer.status));
}

/** @param {unknown} failure */
function reason(failure) {
  return failure instanceof Error ? failure.message : String(failure);
}

// Actions

/** A failed action stays on the page until the user's next one. */
function forgetFailures() {
  pairFailure = "";
  setWarning("account-error", "");
  setWarning("install-error", "");
}

/** @param {string} id @param {string} text */
function reportFailure(id, text) {
  setWarning(id, text);
  // The control that failed may be far from its warning, and the window is small.
  element(id).scrollIntoView({ block: "nearest" });
}

/** @param {object} patch */
async function save(patch) {
  forgetFailures();
  try {
    await send("/api/local/settings", patch, "PUT");
    setWarning("settings-error", "");
  } catch (failure) {
    reportFailure("settings-error", `Couldn't save: ${reason(failure)}`);
  }
  await refresh();
}

/** @param {string} path @param {string} warningId @param {string} complaint */
async function act(path, warningId, complaint) {
  forgetFailures();
  try {
    await send(path, {});
  } catch (failure) {
    reportFailure(warningId, `${complaint}: ${reason(failure)}`);
  }
  await refresh();
}

/** The shell hands a new window to the system's browser. @param {string} url */
function openInBrowser(url) {
  window.open(url, "_blank", "noopener");
}

async function startPairing() {
  forgetFailures();
  try {
    openInBrowser((await send("/api/local/pair", {})).url);
  } catch (failure) {
    pairFailure = `Couldn't start pairing: ${reason(failure)}`;
    setText("account-line", pairFailure);
  }
  await refresh();
}

/** Saves a setting that the user has finished with. @param {object} patch */
function finishEditing(patch) {
  editing = false;
  return save(patch);
}

function pickServer() {
  const server = select("server-pick").value;
  editing = server === "custom";
  show("server-custom", editing);
  if (!editing) save({ server });
}

/** @param {string} id @param {string} type @param {() => unknown} handler */
function on(id, type, handler) {
  element(id).addEventListener(type, (event) => {
    if (type === "submit") event.preventDefault();
    handler();
  });
}

function wireAccount() {
  on("pair-start", "click", startPairing);
  on("pair-open", "click", () => {
    forgetFailures();
    if (last?.pairing) openInBrowser(last.pairing.url);
  });
  on("pair-cancel", "click", () =>
    act("/api/local/pair/cancel", "account-error", "Couldn't cancel the pairing"));
  on("unpair", "click", () =>
    act("/api/local/unpair", "account-error", "Couldn't forget the pairing"));
}

function wireGame() {
  on("install-now", "click", () =>
    act("/api/local/addon/install", "install-error", "Couldn't install the addon"));
  on("install-pick", "focus", () => (editing = true));
  on("install-pick", "blur", () => (editing = false));
  on("install-pick", "change", () =>
    finishEditing({ wow: splitInstall(select("install-pick").value) }));
  on("wow-root-form", "submit", () => save({ wow: { root: input("wow-root").value, flavor: "" } }));
}

function wireSettings() {
  on("ruleset", "change", () => save({ ruleset: select("ruleset").value }));
  on("server-pick", "change", pickServer);
  on("server-url", "input", () => (editing = true));
  on("server-custom", "submit", () => finishEditing({ server: input("server-url").value }));
  on("upload", "change", () => save({ upload: input("upload").checked }));
  for (const key of SCAN_SWITCHES) {
    on(`scan-${key}`, "change", () => save({ scan: { [key]: input(`scan-${key}`).checked } }));
  }
  on("stale", "change", () => save({ scan: { staleMinutes: Number(select("stale").value) } }));
}

wireAccount();
wireGame();
wireSettings();
refresh();
setInterval(refresh, REFRESH_MS);
