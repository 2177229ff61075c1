// Usage: node sandbox/service/main.mjs [port]
// Prints the service's origin, then runs until its standard input closes, so that it never
// outlives the program that started it.

import { startService } from './service.mjs';

const service = await startService({ port: Number(process.argv[2] ?? 0) });
console.log(service.origin);
process.stdin.on('end', () => service.close()).resume();
