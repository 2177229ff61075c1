// How soon the program answers after its start, how quickly while it works, and how soon it quits.

import { once } from 'node:events';
import { connect } from 'node:net';
import { elapsedMs, refresh, report, withPlayer } from './program.mjs';

const STARTS = 5;

// These limits are times on the clock, not ratios: each is a wait that a player sees as it is, on
// whatever machine, and each is mostly waiting on the network, the disk or another thread, which a
// reference of fixed processor work would not stand for. Each is four times or more what it takes
// here.

const quantile = (values, share) => values.sort((a, b) => a - b)[Math.floor(values.length * share)];
const median = (values) => quantile(values, 0.5);

/** Over a bare socket, since Node's HTTP client takes longer than the answer does. */
async function askDuringRefresh(sandbox) {
  const { host, hostname, port } = new URL(sandbox.companion.address);
  const socket = connect({ host: hostname, port, noDelay: true });
  const ask = () => {
    socket.write(`GET /api/local/status HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
    return once(socket, 'data');
  };

  let refreshing = true;
  const refreshed = refresh(sandbox).finally(() => (refreshing = false));
  const times = [];
  while (refreshing) times.push(await elapsedMs(ask));
  socket.destroy();
  await refreshed;
  report('a request while snapshots are read, median', median(times), 'ms', 1);
  report('a request while snapshots are read, 99th percentile', quantile(times, 0.99), 'ms');
}

async function quitAndStart({ companion }, situation) {
  const quits = [];
  const starts = [];
  while (starts.length < STARTS) {
    await companion.waitFor(({ feed }) => feed.written || feed.error);
    quits.push(await elapsedMs(() => companion.stop()));
    starts.push(await elapsedMs(() => companion.start()));
  }
  report(`from the start to the first answer, ${situation}`, median(starts), 'ms', 100);
  report(`quitting, ${situation}`, median(quits), 'ms', 1000);
}

await withPlayer(async (sandbox) => {
  await askDuringRefresh(sandbox);
  await quitAndStart(sandbox, 'service up');
  await sandbox.service.control('down');
  await quitAndStart(sandbox, 'service down');
});
