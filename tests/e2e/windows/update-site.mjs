// The publishing side of an update, by the steps of docs/releasing.md.

import { once } from 'node:events';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { join } from 'node:path';
import { Folder } from '../../../sandbox/lib/folder.mjs';
import { run } from './wine.mjs';

/** Wine lets any certificate pass; the host's tests of the client cover the refusal. */
async function makeCertificate(folder) {
  const [key, cert] = [join(folder, 'tls.key'), join(folder, 'tls.crt')];
  await run('openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key,
    '-out', cert, '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1');
  return { key: await readFile(key), cert: await readFile(cert) };
}

/** Serves updates over https on loopback, signed with a throwaway key. */
export async function startUpdateSite() {
  const folder = new Folder().path;
  const [secretKey, publicKey] = [join(folder, 'update.key'), join(folder, 'update.pub')];
  await run('minisign', '-G', '-W', '-s', secretKey, '-p', publicKey);

  const files = new Map();
  let downloads = 0;
  const server = createServer(await makeCertificate(folder), (request, response) => {
    if (request.url === '/setup.exe') downloads += 1;
    response.writeHead(files.has(request.url) ? 200 : 404).end(files.get(request.url));
  });
  await once(server.listen(0, '127.0.0.1'), 'listening');
  const origin = `https://127.0.0.1:${server.address().port}`;

  return {
    origin,
    publicKey: await run('tail', '-n', '1', publicKey),
    downloads: () => downloads,

    /** Signs and announces `installer`. What is served is what `alter` makes of its bytes. */
    async publish(installer, version, alter = (bytes) => bytes) {
      const signatureFile = join(folder, 'setup.minisig');
      await run('minisign', '-S', '-s', secretKey, '-m', installer, '-x', signatureFile,
        '-t', `version:${version}`);
      const signature = await readFile(signatureFile, 'base64');
      const platforms = { 'windows-x86_64': { url: `${origin}/setup.exe`, signature } };
      files.set('/setup.exe', alter(await readFile(installer)));
      files.set('/api/v1/update/latest.json', JSON.stringify({ version, platforms }));
    },

    close() {
      server.close();
      server.closeAllConnections();
    },
  };
}
