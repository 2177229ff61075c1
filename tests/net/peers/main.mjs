// Runs a command beside the servers that the network tests talk to, and names those in its
// environment:  node main.mjs COMMAND [ARGUMENT...]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeCertificates } from "./certificates.mjs";
import { serveSite } from "./site.mjs";

/** A proxy to which every host is this machine: "peer.test" can be reached through it alone. */
function proxy() {
  return serveSite(http.createServer()).on("connect", (request, client) => {
    const server = net.connect(Number(request.url.split(":")[1]), "127.0.0.1", () => {
      client.write("HTTP/1.1 200 Connected\r\n\r\n");
      client.pipe(server).pipe(client);
    });
    client.on("error", () => server.destroy());
    server.on("error", () => client.destroy());
  });
}

async function listen(scheme, server) {
  await once(server.listen(0, "127.0.0.1"), "listening");
  return `${scheme}://localhost:${server.address().port}`;
}

const folder = mkdtempSync(join(tmpdir(), "qvn-peers-"));
process.on("exit", () => rmSync(folder, { recursive: true }));
const certificates = makeCertificates(folder);
const plain = () => listen("http", serveSite(http.createServer()));
const secure = (identity) => listen("https", serveSite(https.createServer(identity)));

const inherited = Object.entries(process.env).filter(([name]) => !/_proxy$/i.test(name));
const env = {
  ...Object.fromEntries(inherited),
  QVN_PEER_AUTHORITY: certificates.authorityFile,
  QVN_PEER_PLAIN: await plain(),
  QVN_PEER_OTHER: await plain(),
  QVN_PEER_SECURE: await secure(certificates.trusted),
  QVN_PEER_MISNAMED: await secure(certificates.misnamed),
  QVN_PEER_UNTRUSTED: await secure(certificates.untrusted),
  QVN_PEER_PROXY: await listen("http", proxy()),
};

const [command, ...args] = process.argv.slice(2);
const [status] = await once(spawn(command, args, { env, stdio: "inherit" }), "exit");
process.exit(status ?? 1);
