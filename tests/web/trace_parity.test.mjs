// The headless game compiled to wasm (clang 14, libc++ 13, musl) prints, line for line, the trace of
// the native build (GCC 12, libstdc++, glibc) over twenty levels of autoplay: the game is deterministic
// across compilers and libraries.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import {root, webBuild} from './support.mjs';

const nativeGame = process.env.RULO_NATIVE || path.join(root, 'build/ci-release/rulo');
const args = ['--headless', '--autoplay', '--levels', '20', '--trace'];

function run(command, prefix) {
  const data = mkdtempSync(path.join(tmpdir(), 'rulo-parity-'));
  try {
    const out = execFileSync(command, [...prefix, ...args, '--data-dir', data],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20});
    return out.split('\n');
  } finally {
    rmSync(data, {recursive: true, force: true});
  }
}

test('the wasm build prints the native trace for twenty levels of autoplay', () => {
  const native = run(nativeGame, []);
  const wasm = run('node', [path.join(webBuild, 'rulo.js')]);
  assert.ok(native.filter((l) => / complete after /.test(l)).length === 20, 'the native run plays twenty levels');
  assert.deepEqual(wasm, native);
});
