// Usage: node tests/support/with-service.mjs command [argument...]
// Runs a test program beside the stand-in price service, whose origin it finds in
// QVN_TEST_SERVICE. Under Wine a test could not start the service itself.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { startService } from '../../sandbox/service/service.mjs';

const [command, ...args] = process.argv.slice(2);
const service = await startService();
const env = { ...process.env, QVN_TEST_SERVICE: service.origin };
const [code, signal] = await once(spawn(command, args, { env, stdio: 'inherit' }), 'exit');
await service.close();
if (signal) console.error(`${command} was ended by ${signal}`);
process.exitCode = code ?? 1;
