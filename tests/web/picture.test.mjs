// A player's own picture in the page: three photographs become levels through the page's picture control (the
// worker makes and proves each), each is played by touch to its reveal and its Next Level goes back to the game's
// own level, with the level number and the money as they were; a damaged file and a text get one clear message and
// leave the game as it was. One browser session for every case; the taps come from the headless game in node
// playing the same made level (--made-level).
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {browserName, headlessTrace, launchBrowser, openGame, root, serveSite, traceFrame, tracePoints} from './support.mjs';

const photos = ['freshflower.jpg', 'greenmeadow.jpg', 'aqua.jpg'];

let server;
let chromium;
let game;

before(async () => {
  server = await serveSite();
  chromium = await launchBrowser();
  game = await openGame(chromium.browser, server.url);
});

after(async () => {
  await game?.close();
  await chromium?.close();
  server?.close();
});

// The file handed to the page's control, as the picker would hand it; what the control then says and did.
async function pick(name, bytes, rolls) {
  return game.page.evaluate(async (name, data, rolls) => {
    const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name);
    window.ruloPicture.chooseRolls(rolls);
    const result = await window.ruloPicture.make(file);
    return {ok: result.ok, level: result.level, played: result.played, ms: result.ms,
      message: document.getElementById('picture-message').textContent,
      listed: [...document.querySelectorAll('#picture-levels li')].map((item) => item.dataset.level).filter(Boolean)};
  }, name, Buffer.from(bytes).toString('base64'), rolls);
}

// A PNG the page's canvas draws: a grey picture of that size and opacity.
async function drawn(width, height, alpha) {
  const data = await game.page.evaluate(async (width, height, alpha) => {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    context.fillStyle = `rgba(128, 128, 128, ${alpha})`;
    context.fillRect(0, 0, width, height);
    const bytes = new Uint8Array(await (await canvas.convertToBlob({type: 'image/png'})).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  }, width, height, alpha);
  return Buffer.from(data, 'base64');
}

// What the HUD shows of the player's progress.
async function progress() {
  return {level: (await game.inspect('Container_LevelInfo/Label')).text, money: (await game.inspect('Container_MoneyInfo/Label')).text};
}

// The made level's files out of the page, into a data folder of the headless game, which plays it there: where and
// when it taps the rolls and then the next-level button.
async function planOf(level) {
  const files = await game.page.evaluate((level) => {
    const FS = Module.FS;
    const folder = Module.ccall('rulo_web_made_levels_folder', 'string', [], []);
    const out = [];
    const base64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const walk = (dir, prefix) => {
      for (const entry of FS.readdir(dir)) {
        if (entry === '.' || entry === '..') continue;
        const full = dir + '/' + entry;
        if (FS.isDir(FS.stat(full).mode)) walk(full, prefix + entry + '/');
        else out.push({path: prefix + entry, data: base64(FS.readFile(full))});
      }
    };
    walk(folder, '');
    return out;
  }, level);
  const data = mkdtempSync(path.join(tmpdir(), 'rulo-picture-plan-'));
  try {
    for (const file of files) {
      const target = path.join(data, 'levels', file.path);
      mkdirSync(path.dirname(target), {recursive: true});
      writeFileSync(target, Buffer.from(file.data, 'base64'));
    }
    const number = String(Number(/(\d+)\.json$/.exec(level)[1]));
    const plan = headlessTrace(['--data-dir', data, '--made-level', number, '--autoplay', '--levels', '2', '--before-play', 'wait:2']);
    const start = traceFrame(plan, /push Game$/);
    const complete = traceFrame(plan, /GameComplete$/);
    const taps = tracePoints(plan, /^autoplay tap roll/).filter((t) => t.frame < complete);
    const [next] = tracePoints(plan, /^autoplay press Button_LevelEndCompleteAnimation_NextLevel/);
    assert.ok(taps.length >= 2 && next, 'the headless game plays the made level: ' + plan.slice(-8).join('\n'));
    return {start, complete, taps, next};
  } finally {
    rmSync(data, {recursive: true, force: true});
  }
}

// Presses the level-end's Next Level button by touch once it takes a press (when the headless game pressed it).
async function pressNext(next) {
  await game.waitForGameTime(next.at);
  await game.tap(next.point);
}

// How much of the made picture's colours the screen's middle shows: the revealed photograph lies there.
async function revealedShare(level) {
  const png = (await game.page.screenshot({type: 'png'})).toString('base64');
  return game.page.evaluate(async (shot, level) => {
    const FS = Module.FS;
    const folder = Module.ccall('rulo_web_made_levels_folder', 'string', [], []);
    const pictureFile = JSON.parse(Module.ccall('rulo_web_made_levels', 'string', [], []))
      .find((entry) => entry.level === level).picture;
    const read = async (blob) => {
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      return canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const screen = await read(await (await fetch('data:image/png;base64,' + shot)).blob());
    const picture = await read(new Blob([FS.readFile(folder + '/' + pictureFile)], {type: 'image/png'}));
    // How much the colours of the screen's middle and of the picture have in common (histogram intersection, 0 to
    // 1): the board and its paper rolls share little with a photograph, the photograph laid there nearly all.
    const bin = (d, i) => ((d[i] >> 5) << 6) | ((d[i + 1] >> 5) << 3) | (d[i + 2] >> 5);
    const histogram = (image, x0, y0, x1, y1) => {
      const counts = new Float64Array(512);
      let total = 0;
      for (let y = Math.floor(y0); y < y1; y += 2)
        for (let x = Math.floor(x0); x < x1; x += 2, ++total) ++counts[bin(image.data, (y * image.width + x) * 4)];
      return counts.map((c) => c / total);
    };
    const seen = histogram(screen, screen.width * 0.25, screen.height * 0.35, screen.width * 0.75, screen.height * 0.6);
    const shown = histogram(picture, 0, 0, picture.width, picture.height);
    return seen.reduce((sum, share, i) => sum + Math.min(share, shown[i]), 0);
  }, png, level);
}

describe(`a player's own picture in ${browserName}`, () => {
  test('a damaged picture and a text get one clear message each and leave the game as it was', async () => {
    const before = await progress();
    const photo = readFileSync(path.join(root, 'tests/fixtures/photos/aqua.jpg'));
    // A JPEG's first bytes, then noise: a picture no decoder can read.
    const damaged = Buffer.concat([photo.subarray(0, 600), Buffer.alloc(4000, 0x5a)]);
    const cases = [
      {name: 'damaged.jpg', bytes: damaged, message: 'damaged.jpg: expected a picture, found a damaged one'},
      {name: 'notes.txt', bytes: Buffer.from('a shopping list'), message: /^notes\.txt: expected a picture this browser reads/},
      {name: 'tiny.png', bytes: await drawn(100, 300, 1),
        message: 'tiny.png: expected a picture of at least 160 pixels a side, found 100 x 300 pixels'},
      {name: 'clear.png', bytes: await drawn(300, 300, 0),
        message: 'clear.png: expected a picture that shows something, found one wholly transparent'},
    ];
    for (const c of cases) {
      const result = await pick(c.name, c.bytes, 4);
      assert.equal(result.ok, false, c.name);
      if (typeof c.message === 'string') assert.equal(result.message, c.message);
      else assert.match(result.message, c.message);
      assert.deepEqual(result.listed, [], c.name + ': nothing kept');
    }
    assert.deepEqual(await progress(), before);
    assert.deepEqual(game.errors, []);
  });

  test('three photographs become levels that play by touch, reveal, and leave the level number and money as they were', async () => {
    const before = await progress();
    const made = [];
    let next = null;  // where the level-end's Next Level button is, and when it takes a press
    for (const photo of photos) {
      const bytes = readFileSync(path.join(root, 'tests/fixtures/photos', photo));
      const from = game.lines.length;
      const result = await pick(photo, bytes, 4);
      assert.equal(result.ok, true, photo + ': ' + result.message);
      made.push(result.level);
      assert.deepEqual(result.listed, [...made].reverse(), photo + ': listed, newest first');
      // In play the game leaves its level at once; at a level's end the made one is the next level.
      assert.equal(result.played, next ? 0 : 1, photo + ': ' + result.message);
      if (next) await pressNext(next);

      const plan = await planOf(result.level);
      await game.waitForLine(/push Game$/, from);
      const closed = await revealedShare(result.level);
      assert.ok(closed < 0.2, photo + ': the rolls lie closed on the board at the start (' + closed.toFixed(2) + ')');
      // The camera glides to the new board from the last one's reveal framing: the taps wait until it is there.
      const started = (await game.gameTime()) + 1.5;
      for (const [i, tap] of plan.taps.entries()) {
        await game.waitForGameTime(started + (tap.frame - plan.start) / 60 + 0.5 * i);
        await game.tap(tap);
      }
      await game.waitForLine(/GameComplete$/, from).catch((error) => {
        console.log('PLAN', JSON.stringify(plan), '\nPAGE', game.lines.slice(from).join('\n'));
        throw error;
      });
      const completed = await game.gameTime();
      await game.waitForGameTime(completed + 1.5);
      const share = await revealedShare(result.level);
      assert.ok(share > 0.4, photo + ': the photograph is revealed on the board (' + share.toFixed(2) + ' of its colours)');
      next = {at: completed + (plan.next.frame - plan.complete) / 60 + 0.5, point: plan.next};
    }
    // Next Level goes back to the game's own level where the player left it.
    const back = game.lines.length;
    await pressNext(next);
    await game.waitForLine(/push Game$/, back);
    assert.deepEqual(await progress(), before, 'the level number and money are as they were');

    // From the control's list: a kept level plays again at once; the one in play is not deleted, another one is.
    const again = game.lines.length;
    await game.page.click('#picture-open');
    await game.page.click(`#picture-levels li[data-level="${made[0]}"] button:nth-of-type(1)`);
    await game.waitForLine(new RegExp('played next: ' + made[0] + '$'), again);
    await game.waitForLine(/push Game$/, again);
    await game.page.click('#picture-open');
    await game.page.click(`#picture-levels li[data-level="${made[0]}"] button:nth-of-type(2)`);
    assert.match(await game.page.$eval('#picture-message', (e) => e.textContent), /being played/);
    await game.page.click(`#picture-levels li[data-level="${made[2]}"] button:nth-of-type(2)`);
    assert.deepEqual(await game.page.$$eval('#picture-levels li', (items) => items.map((item) => item.dataset.level)),
      [made[1], made[0]]);
    // The next picture takes a new name, never the deleted newest one's, which the game may still hold.
    const another = await pick(photos[0], readFileSync(path.join(root, 'tests/fixtures/photos', photos[0])), 4);
    const newest = Number(/(\d+)\.json$/.exec(made[2])[1]);
    assert.equal(another.level, `levels/Player_${String(newest + 1).padStart(4, '0')}.json`);
    assert.deepEqual(another.listed, [another.level, made[1], made[0]]);
    assert.deepEqual(game.errors, []);
  });
});
