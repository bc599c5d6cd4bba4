// The built site behind a real nginx with the configuration docs/web.md gives (Debian's nginx and its
// static brotli module), on a loopback port, unprivileged, with its own prefix: every file's compressed
// copies, types and cache headers, and level 1 played through it in headless Chromium.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {chownSync, cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import zlib from 'node:zlib';
import {launchBrowser, levelOnePlan, openGame, playLevelOne, root, site} from './support.mjs';

const nginx = process.env.RULO_NGINX || '/usr/sbin/nginx';
const brotliModule = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

// The server block of docs/web.md, as a host would put it into its nginx.conf.
function documentedServer() {
  const m = /```nginx\n([\s\S]*?)```/.exec(readFileSync(path.join(root, 'docs/web.md'), 'utf8'));
  if (!m) throw new Error('docs/web.md has no nginx block');
  return m[1];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    }).on('error', reject);
  });
}

async function startNginx() {
  const prefix = mkdtempSync(path.join(tmpdir(), 'rulo-nginx-'));
  const port = await freePort();
  // A copy of the site inside the prefix: nobody (below) may not reach the checkout's folders.
  const served = path.join(prefix, 'site');
  cpSync(site, served, {recursive: true});
  const server = documentedServer()
    .replace(/listen\s+80;/, `listen 127.0.0.1:${port};`)
    .replace(/root\s+\/srv\/rulo;/, `root ${served};`);
  assert.match(server, new RegExp(`listen 127.0.0.1:${port};`));
  const temp = ['body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'];
  for (const name of temp) mkdirSync(path.join(prefix, name));
  writeFileSync(path.join(prefix, 'nginx.conf'), `
load_module ${brotliModule};
daemon off;
worker_processes 1;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log warn;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
${temp.map((name) => `  ${name === 'body' ? 'client_body' : name}_temp_path ${prefix}/${name};`).join('\n')}
${server}
}
`);
  // Never as root: as root the test runs it as nobody, who owns its prefix.
  let command = [nginx, '-p', prefix, '-c', path.join(prefix, 'nginx.conf'), '-e', path.join(prefix, 'error.log')];
  if (process.getuid() === 0) {
    const uid = Number(execFileSync('id', ['-u', 'nobody'], {encoding: 'utf8'}));
    const gid = Number(execFileSync('id', ['-g', 'nobody'], {encoding: 'utf8'}));
    for (const entry of ['', 'nginx.conf', ...temp]) chownSync(path.join(prefix, entry), uid, gid);
    command = ['setpriv', `--reuid=${uid}`, `--regid=${gid}`, '--clear-groups', ...command];
  }
  const process_ = spawn(command[0], command.slice(1), {stdio: ['ignore', 'inherit', 'inherit']});
  const url = `http://127.0.0.1:${port}/`;
  const deadline = Date.now() + 30_000;
  for (;;) {
    if (process_.exitCode !== null) throw new Error('nginx ended: ' + readFileSync(path.join(prefix, 'error.log'), 'utf8'));
    if (await get('', {}, port).then(() => true, () => false)) break;
    if (Date.now() > deadline) throw new Error('nginx never answered on ' + url);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {url, port, close: () => { process_.kill(); rmSync(prefix, {recursive: true, force: true}); }};
}

function get(name, headers, port) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: '/' + name, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

let server;

before(async () => { server = await startNginx(); });
after(() => server?.close());

describe('the site behind nginx', () => {
  test('every file comes as its brotli or gzip copy when asked, with its type and cache headers', async () => {
    const files = readdirSync(site).filter((name) => !/\.(gz|br)$/.test(name));
    const hashed = (name) => /\.[0-9a-f]{16}\.[a-z]+$/.test(name);
    assert.ok(files.filter(hashed).length >= 4, 'the game and app.js carry their digest: ' + files);
    const types = {html: 'text/html', js: 'application/javascript', wasm: 'application/wasm', data: 'application/octet-stream', pack: 'application/octet-stream',
      webmanifest: 'application/manifest+json', png: 'image/png'};
    for (const name of files) {
      const raw = readFileSync(path.join(site, name));
      const copies = readdirSync(site).filter((n) => n === name + '.br' || n === name + '.gz');
      const asks = [['br', 'br', zlib.brotliDecompressSync], ['gzip', 'gzip', zlib.gunzipSync], ['identity', undefined, (b) => b]];
      for (const [accept, encoding, decode] of asks) {
        const sent = copies.includes(name + (encoding === 'br' ? '.br' : '.gz')) ? encoding : undefined;
        const response = await get(name === 'index.html' ? '' : name, {'Accept-Encoding': accept}, server.port);
        const what = `${name} for ${accept}`;
        assert.equal(response.status, 200, what);
        assert.equal(response.headers['content-encoding'], sent, what);
        assert.ok(Buffer.from(sent ? decode(response.body) : response.body).equals(raw), what + ': the body is the file');
        if (copies.length > 0) assert.match(response.headers.vary || '', /Accept-Encoding/, what);
        assert.equal(response.headers['content-type'].split(';')[0], types[name.split('.').pop()], what);
        assert.equal(response.headers['cache-control'], hashed(name) ? 'public, max-age=31536000, immutable' : 'no-cache', what);
      }
    }
  });

  test('level 1 plays through it, its files compressed', async () => {
    const plan = levelOnePlan();
    const chromium = await launchBrowser();
    try {
      const encodings = {};
      const game = await openGame(chromium.browser, server.url, {
        beforeLoad: (page) => page.on('response', (r) => { encodings[new URL(r.url()).pathname] = r.headers()['content-encoding']; }),
      });
      try {
        await playLevelOne(game, plan);
        assert.deepEqual(game.errors, []);
      } finally {
        await game.close();
      }
      const big = Object.entries(encodings).filter(([name]) => /\.(wasm|data|js)$/.test(name));
      assert.ok(big.length >= 3, 'the game\'s files were fetched: ' + JSON.stringify(encodings));
      for (const [name, encoding] of big) assert.ok(['br', 'gzip'].includes(encoding), `${name} came as ${encoding}`);
    } finally {
      await chromium.close();
    }
  });
});
