// A phone's viewport in headless Chromium (and Firefox ESR, where the finger is the mouse): the game fills the tall screen without bars, keeps its HUD whole,
// apart and clear of a notch the page reports, and a phone turned to landscape and back during play keeps its
// level: the roll opened before the turns stays open, and the next tap completes the level.
// Every wait is on the game's own console lines or its own clock.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {headlessTrace, launchBrowser, openGame, serveSite, traceFrame, tracePoints} from './support.mjs';

// A current phone: 390 x 844 CSS pixels at ratio 3, drawn at ratio 2 (the canvas's cap): 780 x 1688.
// (A change of isMobile or hasTouch would reload the page: the turn keeps both as the page opened with them.)
const portrait = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: false, hasTouch: true};
const landscape = {...portrait, width: 844, height: 390};
const openPhone = () => openGame(chromium.browser, server.url, {width: 390, height: 844, ratio: 3});
const hud = ['Button_Settings', 'Button_Shop', 'Container_LevelInfo', 'Container_MoneyInfo'];

let server;
let chromium;

before(async () => {
  server = await serveSite();
  chromium = await launchBrowser();
});

after(async () => {
  await chromium?.close();
  server?.close();
});

const frameOf = (game) => game.page.evaluate(() => JSON.parse(Module.ccall('rulo_web_frame', 'string', [], [])));
const rectOf = (game, name) =>
  game.page.evaluate((n) => JSON.parse(Module.ccall('rulo_web_rect', 'string', ['string'], [n])), name);

// Some frames of the game's own clock: a turn or a new safe area is taken up at the next frame.
async function frames(game, count) {
  await game.waitForGameTime((await game.gameTime()) + count / 60);
}

async function turn(game, viewport) {
  await game.page.setViewport(viewport);
  await frames(game, 6);
}

// The HUD: every element whole, inside the frame's safe area, none over another.
async function expectHudWholeApartAndSafe(game, where) {
  const frame = await frameOf(game);
  const [top, right, bottom, left] = frame.safeArea;
  const rects = [];
  for (const name of hud) {
    const {found, rect} = await rectOf(game, name);
    assert.ok(found, where + ': ' + name + ' is not shown');
    const [x, y, w, h] = rect;
    assert.ok(x >= left - 0.5 && y >= bottom - 0.5 && x + w <= frame.width - right + 0.5 &&
              y + h <= frame.height - top + 0.5, where + ': ' + name + ' leaves the safe area: ' + JSON.stringify({rect, frame}));
    rects.push([name, rect]);
  }
  for (let i = 0; i < rects.length; ++i)
    for (let j = i + 1; j < rects.length; ++j) {
      const [a, b] = [rects[i][1], rects[j][1]];
      const overlap = a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
      assert.ok(!overlap, where + ': ' + rects[i][0] + ' over ' + rects[j][0]);
    }
  return frame;
}

// The largest share of near-black pixels in any row and in any column of the page's picture: 1 on a bar.
async function darkestLines(game) {
  const png = (await game.page.screenshot({type: 'png'})).toString('base64');
  const page = await chromium.browser.newPage();
  try {
    return await page.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const rows = new Array(image.height).fill(0), columns = new Array(image.width).fill(0);
      for (let y = 0; y < image.height; ++y)
        for (let x = 0; x < image.width; ++x) {
          const i = (y * image.width + x) * 4;
          if (Math.max(pixels[i], pixels[i + 1], pixels[i + 2]) < 20) ++rows[y], ++columns[x];
        }
      return {row: Math.max(...rows) / image.width, column: Math.max(...columns) / image.height};
    }, png);
  } finally {
    await page.close();
  }
}

// A game frame point (frame pixels, origin bottom left) as a touch of the page, through where the frame lands.
async function tapFramePoint(game, point) {
  const frame = await frameOf(game);
  const [px, py, pw, ph] = frame.present;
  const viewport = game.page.viewport();
  const toCss = viewport.width / frame.canvas[0];
  await game.tap({x: (px + point.x * pw / frame.width) * toCss, y: (py + point.y * ph / frame.height) * toCss});
}

describe('the game on a phone', () => {
  test('a tall phone is filled without bars, its HUD apart and clear of the notch', async () => {
    const game = await openPhone();
    try {
      const frame = await expectHudWholeApartAndSafe(game, 'portrait');
      // As tall as the 1280-pixel layout, the canvas's own shape, over the whole canvas.
      assert.deepEqual(frame.canvas, [780, 1688]);
      assert.deepEqual([frame.width, frame.height], [591, 1280]);
      assert.deepEqual(frame.present, [0, 0, 780, 1688]);
      const dark = await darkestLines(game);
      assert.ok(dark.row < 0.5 && dark.column < 0.5, 'a black bar: ' + JSON.stringify(dark));
      // The page's env(safe-area-inset-*): a 47-pixel notch, as the probe would read it on such a phone.
      await game.page.evaluate(() => {
        document.getElementById('safe-area').style.padding = '47px 0px 0px 0px';
        Module.rulo.sendSafeArea();
      });
      await frames(game, 3);
      const notched = await expectHudWholeApartAndSafe(game, 'notch');
      assert.ok(Math.abs(notched.safeArea[0] - 47 * 2 * 1280 / 1688) < 0.5, 'the notch: ' + JSON.stringify(notched));
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  test('turned to landscape and back during play, the phone keeps its level and completes it', async () => {
    // The headless game plays level 1 at the portrait canvas's size and says where and when it tapped.
    const plan = headlessTrace(['--autoplay', '--window', '780x1688', '--before-play', 'wait:2']);
    const start = traceFrame(plan, /push Game$/);
    const complete = traceFrame(plan, /GameComplete$/);
    const taps = tracePoints(plan, /^autoplay tap roll/).filter((t) => t.frame < complete);
    assert.equal(taps.length, 2, 'the plan taps both rolls: ' + plan.join('\n'));

    const game = await openPhone();
    try {
      const started = await game.gameTime();
      const gameStarts = game.lines.filter((l) => /push Game$/.test(l)).length;
      await game.waitForGameTime(started + (taps[0].frame - start) / 60);
      await tapFramePoint(game, taps[0]);
      for (const [viewport, where] of [[landscape, 'landscape'], [portrait, 'portrait again']]) {
        await turn(game, viewport);
        const frame = await expectHudWholeApartAndSafe(game, where);
        // Landscape keeps the 9:16 portrait frame as tall as the canvas, in its middle; the margins show the stage.
        if (viewport === landscape) assert.deepEqual([frame.width, frame.height, frame.present[2]], [439, 780, 439]);
        const dark = await darkestLines(game);
        assert.ok(dark.row < 0.5 && dark.column < 0.5, where + ': a black bar: ' + JSON.stringify(dark));
        assert.equal((await game.inspect('Container_LevelInfo/Label')).text, 'Level 1');
      }
      // The same level, its first roll still open: the plan's second tap completes it.
      await game.waitForGameTime(Math.max(started + (taps[1].frame - start) / 60 + 0.5, (await game.gameTime())));
      await tapFramePoint(game, taps[1]);
      await game.waitForLine(/GameComplete$/);
      assert.equal(game.lines.filter((l) => /push Game$/.test(l)).length, gameStarts, 'the level was started again');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });
});
