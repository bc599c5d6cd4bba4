// How long the page takes to make a level of a phone-sized photo, and what it leaves in the game's memory:
//   tools/web.sh && (cd tests/web && npm ci) && xvfb-run -a node tools/picture_timing.mjs [ROUNDS]
// A 12-megapixel JPEG (4000 x 3000, drawn from tests/fixtures/photos/aqua.jpg) is made into a level with each of the
// control's roll choices, ROUNDS times (default 3); each line is the worker's own times (ms): the worker's start and
// the decode (together), the scale to the board, the making with its proof, and the whole; then the game's heap and
// what it has in use before the picture and once its level is in play, and the worker's heap at its end.
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {launchBrowser, openGame, root, serveSite} from '../tests/web/support.mjs';

const rounds = Number(process.argv[2] || 3);
const server = await serveSite();
const chromium = await launchBrowser();
const game = await openGame(chromium.browser, server.url);
try {
  const photo = readFileSync(path.join(root, 'tests/fixtures/photos/aqua.jpg')).toString('base64');
  await game.page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]));
    const canvas = new OffscreenCanvas(4000, 3000);
    canvas.getContext('2d').drawImage(bitmap, 0, 0, 4000, 3000);
    window.photo12 = new File([await canvas.convertToBlob({type: 'image/jpeg', quality: 0.9})], 'photo12.jpg');
  }, photo);
  console.log('rolls   start  scale   make  whole  game heap, before / after (MiB), in use  worker heap (MiB)');
  for (const [name, rolls] of [['easy', 4], ['medium', 6], ['hard', 8]]) {
    for (let round = 0; round < rounds; ++round) {
      const r = await game.page.evaluate(async (rolls) => {
        const before = Module.HEAPU8.length, used = Module._rulo_web_heap_in_use();
        window.ruloPicture.chooseRolls(rolls);
        const result = await window.ruloPicture.make(window.photo12);
        return {...result, files: undefined, before, after: Module.HEAPU8.length, used, usedAfter: Module._rulo_web_heap_in_use()};
      }, rolls);
      if (!r.ok) throw new Error(name + ': ' + JSON.stringify(r));
      const mib = (bytes) => (bytes / 1048576).toFixed(1);
      const ms = (v) => String(Math.round(v)).padStart(6);
      console.log(`${name.padEnd(6)} ${ms(r.ms.start)} ${ms(r.ms.scale)} ${ms(r.ms.make)} ${ms(r.ms.whole)}  ` +
        `${mib(r.before)} / ${mib(r.after)}, ${mib(r.used)} / ${mib(r.usedAfter)}   ${mib(r.heap)}`);
    }
  }
} finally {
  await game.close();
  await chromium.close();
  server.close();
}
