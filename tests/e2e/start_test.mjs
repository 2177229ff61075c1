// How the real program starts: where its log goes, and what a second start does.

import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { Child } from '../../sandbox/lib/child.mjs';
import { COMPANION_PROGRAM, DEAD_PROXY, environment } from '../../sandbox/lib/programs.mjs';
import { until, withSandbox } from '../../sandbox/lib/sandbox.mjs';

const TIME = String.raw`\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z`;

function launch(folder, variables) {
  const env = environment({ APPDATA: folder.path, https_proxy: DEAD_PROXY }, variables);
  return new Child(COMPANION_PROGRAM, [], { env });
}

test('a new run empties the log, and a second start leaves it and the instance alone', () => {
  const env = { QUILLVANE_LOG: 'qvn=no such level' };
  return withSandbox({ display: null, env }, async ({ companion, folder }) => {
    writeFileSync(join(folder.config, 'desktop.log'), 'an earlier run\n'.repeat(1000));
    await companion.start();
    const log = companion.log();
    assert.match(log, RegExp(`^${TIME}  INFO qvn::app::runtime: quillvane app on `, 'm'));
    assert.doesNotMatch(log, /earlier run|DEBUG|\x1b/);

    const second = launch(folder);
    await until('the second start to end', () => second.ending !== undefined);
    assert.deepEqual([second.ending, second.lines], [0, []]);
    assert.ok(companion.log().startsWith(log));
    await companion.status();
    await companion.stop();
  });
});

test('without a configuration folder it logs to its output, and still runs and quits', () =>
  withSandbox({ display: null }, async ({ folder }) => {
    rmSync(folder.config, { recursive: true });
    writeFileSync(folder.config, 'a file in the way');

    for (const [NO_COLOR, coloured] of [['', true], ['1', false]]) {
      const program = launch(folder, { NO_COLOR });
      const entry = await program.nextLine();
      assert.match(entry, RegExp(`^${TIME} .*ERROR.* quillvane: the app's core didn't start: `));
      assert.equal(entry.includes('\x1b'), coloured);

      const saysWhy = (line) => line.startsWith('tray: quillvane — Not running: creating ');
      await until('the tray to say why', () => program.lines.some(saysWhy));
      assert.equal(await program.end('SIGTERM'), 0);
    }
  }));
