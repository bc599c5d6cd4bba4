// Recompresses the content's PNG files with zopflipng and keeps a new file only where it is smaller
// and decodes to exactly the same RGBA pixels (tools/web/png_pixels.mjs); prints what it saved.
// Usage: node tools/web/recompress_pictures.mjs [FOLDER]   (default content/; needs zopflipng, from
// Debian's zopfli package). The files it keeps are committed: no build runs it.
import {execFile} from 'node:child_process';
import {mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync} from 'node:fs';
import {cpus, tmpdir} from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';
import {decodePng, samePixels} from './png_pixels.mjs';

const run = promisify(execFile);
const folder = process.argv[2] || 'content';

function pngsUnder(dir) {
  return readdirSync(dir, {withFileTypes: true}).flatMap((e) => {
    const full = path.join(dir, e.name);
    return e.isDirectory() ? pngsUnder(full) : e.name.endsWith('.png') ? [full] : [];
  });
}

const work = mkdtempSync(path.join(tmpdir(), 'rulo-png-'));
let before = 0, after = 0, kept = 0;
async function recompress(file, n) {
  const out = path.join(work, `${n}.png`);
  const old = readFileSync(file);
  before += old.length;
  await run('zopflipng', ['-y', '--iterations=15', '--filters=0me', file, out]);
  const smaller = readFileSync(out);
  if (smaller.length < old.length && samePixels(decodePng(old, file), decodePng(smaller, out))) {
    renameSync(out, file);
    after += smaller.length;
    ++kept;
  } else {
    after += old.length;
    rmSync(out, {force: true});
  }
}

try {
  const files = pngsUnder(folder);
  let next = 0;
  const worker = async () => { while (next < files.length) { const n = next++; await recompress(files[n], n); } };
  await Promise.all(Array.from({length: Math.max(1, Math.min(4, cpus().length))}, worker));
  console.log(`${files.length} pictures, ${kept} recompressed: ${before} -> ${after} bytes (${(100 * (1 - after / before)).toFixed(1)} % less)`);
} finally {
  rmSync(work, {recursive: true, force: true});
}
