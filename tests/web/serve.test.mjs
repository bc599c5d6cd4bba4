// The bundled server (tools/web/serve.py) against a small site of its own: the compressed copy the
// browser accepts, with its encoding, type, Vary and cache headers; and a request full of terminal
// escapes logged as harmless text.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import zlib from 'node:zlib';
import {root} from './support.mjs';

const script = 'console.log("the game");\n'.repeat(200);
const hashed = 'rulo_web.0123456789abcdef.js';

let folder;
let server;
let stderr = '';

before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'rulo-serve-'));
  writeFileSync(path.join(folder, 'index.html'), '<!doctype html><title>rulo</title>');
  writeFileSync(path.join(folder, hashed), script);
  writeFileSync(path.join(folder, hashed + '.gz'), zlib.gzipSync(script));
  writeFileSync(path.join(folder, hashed + '.br'), zlib.brotliCompressSync(script));
  writeFileSync(path.join(folder, 'only_gzip.wasm'), script);
  writeFileSync(path.join(folder, 'only_gzip.wasm.gz'), zlib.gzipSync(script));
  server = spawn('python3', [path.join(root, 'tools/web/serve.py'), folder, '--port', '0'], {stdio: ['ignore', 'pipe', 'pipe']});
  server.stderr.on('data', (chunk) => { stderr += chunk; });
  server.port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      const m = /:(\d+)\//.exec(text += chunk);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error('serve.py ended with ' + code)));
  });
});

after(() => {
  server?.kill();
  rmSync(folder, {recursive: true, force: true});
});

function get(name, acceptEncoding) {
  const headers = acceptEncoding === undefined ? {} : {'Accept-Encoding': acceptEncoding};
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port: server.port, path: '/' + name, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

function decoded(response) {
  const encoding = response.headers['content-encoding'];
  if (encoding === 'br') return zlib.brotliDecompressSync(response.body).toString();
  if (encoding === 'gzip') return zlib.gunzipSync(response.body).toString();
  return response.body.toString();
}

describe('the bundled server', () => {
  const cases = [
    // file, Accept-Encoding, the encoding sent
    [hashed, 'gzip, deflate, br', 'br'],
    [hashed, 'gzip', 'gzip'],
    [hashed, 'br;q=0, gzip;q=0.5', 'gzip'],
    [hashed, 'BR', 'br'],
    [hashed, 'identity', undefined],
    [hashed, undefined, undefined],
    ['only_gzip.wasm', 'br, gzip', 'gzip'],
    ['only_gzip.wasm', 'br', undefined],
  ];
  for (const [name, accept, sent] of cases) {
    test(`${name} for Accept-Encoding ${accept}: ${sent || 'as it is'}`, async () => {
      const response = await get(name, accept);
      assert.equal(response.status, 200);
      assert.equal(response.headers['content-encoding'], sent);
      assert.equal(response.headers.vary, 'Accept-Encoding');
      assert.equal(response.headers['content-type'], name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript');
      assert.equal(Number(response.headers['content-length']), response.body.length);
      assert.equal(decoded(response), script);
    });
  }

  test('names with their digest are kept for a year, the page is revalidated', async () => {
    assert.equal((await get(hashed, 'br')).headers['cache-control'], 'public, max-age=31536000, immutable');
    const page = await get('', 'br, gzip');
    assert.equal(page.headers['cache-control'], 'no-cache');
    assert.equal(page.headers['content-encoding'], undefined);
    assert.equal(page.headers.vary, undefined, 'a file without copies does not vary');
    assert.match(page.body.toString(), /<title>rulo<\/title>/);
    assert.equal((await get('missing.js', 'br')).status, 404);
  });

  test('a request full of terminal escapes is logged as text', async () => {
    const escapes = '\x1b[2J\x1b]0;owned\x07\x9b31m\x7f';
    const requests = [`GET /${escapes} HTTP/1.0\r\nUser-Agent: ${escapes}\r\n\r\n`, `${escapes}\r\n\r\n`];
    for (const request of requests) {
      await new Promise((resolve, reject) => {
        const socket = net.connect(server.port, '127.0.0.1', () => socket.end(Buffer.from(request, 'latin1')));
        socket.on('data', () => {});
        socket.on('close', resolve);
        socket.on('error', reject);
      });
    }
    const deadline = Date.now() + 30_000;
    while ((stderr.match(/\\x1b\[2J/g) || []).length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    assert.equal((stderr.match(/\\x1b\[2J\\x1b\]0;owned\\x07\\x9b31m\\x7f/g) || []).length, 2, 'both requests logged, escaped:\n' + stderr);
    const control = [...stderr].filter((c) => c !== '\n' && (c < ' ' || (c >= '\x7f' && c < '\xa0')));
    assert.deepEqual(control, [], 'no control character reaches the terminal');
  });
});
