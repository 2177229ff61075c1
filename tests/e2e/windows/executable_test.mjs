// What the linker made of quillvane.exe.

import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { test } from 'node:test';
import { run } from './wine.mjs';

const PROGRAM = 'build/windows/quillvane.exe';
const MOST_BYTES = 8_000_000;

// Each of these is part of every Windows 10.
const SYSTEM_DLLS = `advapi32 bcrypt crypt32 d3d11 dxgi gdi32 kernel32 msvcrt mswsock normaliz ole32
  shell32 user32 winhttp ws2_32`.split(/\s+/);

const describeProgram = (option) => run('llvm-readobj-19', option, PROGRAM);

test('the program is a small 64-bit file that opens no console', async () => {
  const { size } = await stat(PROGRAM);
  assert.ok(size <= MOST_BYTES, `${size} bytes`);
  const headers = await describeProgram('--file-headers');
  assert.match(headers, /IMAGE_FILE_MACHINE_AMD64/);
  assert.match(headers, /IMAGE_SUBSYSTEM_WINDOWS_GUI/);
});

test('the program needs no DLL that Windows lacks', async () => {
  const listing = (await describeProgram('--coff-imports')).toLowerCase();
  const imports = [...listing.matchAll(/name: (\S+)\.dll/g)].map((match) => match[1]);
  assert.ok(imports.includes('kernel32'));
  assert.deepEqual(imports.filter((name) => !SYSTEM_DLLS.includes(name)), []);
});

test('the program carries its icon, its version and its application manifest', async () => {
  const resources = await describeProgram('--coff-resources');
  for (const type of ['GROUP_ICON', 'VERSIONINFO', 'MANIFEST']) {
    assert.match(resources, new RegExp(`Type: ${type} `));
  }
});
