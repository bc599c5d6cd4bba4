// The browser version in headless Chromium, or Firefox ESR (RULO_BROWSER=firefox), against the local server: loading, WebGL2, a level played
// by touch, progress and switches kept across reloads, sound after the first touch, the picture
// against the desktop window's, a landscape viewport, a hidden tab, offline play and a browser without
// storage.
// Every wait is on the game's own console lines or its own clock, never on the wall clock alone.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, beforeEach, describe, test} from 'node:test';
import {browserName, followConsole, headlessTrace, inFirefox, launchBrowser, levelOnePlan, openGame, playLevelOne, root, serveSite, tracePoints} from './support.mjs';

const nativeGame = process.env.RULO_NATIVE || path.join(root, 'build/ci-release/rulo');
// Firefox plays sound only through a sound device or server, which a CI machine has not: its audio
// contexts stay suspended there, so the checks of running sound are Chromium's (its fake output).
const soundOut = !inFirefox;
// The moment both pictures are taken: the board is framed and the tutorial hand is over roll 0.
const shotSeconds = 3;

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

// Headless Chromium on a loaded machine now and then loses its browser process while a context
// closes; the next test then starts a new browser instead of failing for it (and says so).
beforeEach(async () => {
  try {
    await (await chromium.browser.createBrowserContext()).close();
  } catch (error) {
    console.log('# the browser was lost (' + error.message + '); starting another');
    await chromium.close().catch(() => {});
    chromium = await launchBrowser();
  }
});

// Mean colour of each cell of a grid over a picture, worked out by the browser's own PNG decoder.
async function gridMeans(pngs, columns, rows, crop) {
  const page = await chromium.browser.newPage();
  try {
    return await page.evaluate(async (images, columns, rows, crop) => {
      const results = [];
      for (const data of images) {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const area = crop || {x: 0, y: 0, width: image.width, height: image.height};
        const canvas = new OffscreenCanvas(columns * 8, rows * 8);
        const context = canvas.getContext('2d');
        context.imageSmoothingQuality = 'high';
        context.drawImage(image, area.x, area.y, area.width, area.height, 0, 0, canvas.width, canvas.height);
        const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const cells = [];
        for (let r = 0; r < rows; ++r)
          for (let c = 0; c < columns; ++c) {
            const sum = [0, 0, 0];
            for (let y = r * 8; y < r * 8 + 8; ++y)
              for (let x = c * 8; x < c * 8 + 8; ++x)
                for (let k = 0; k < 3; ++k) sum[k] += pixels[(y * canvas.width + x) * 4 + k];
            cells.push(sum.map((s) => s / 64));
          }
        results.push(cells);
      }
      return results;
    }, pngs.map((png) => png.toString('base64')), columns, rows, crop);
  } finally {
    await page.close();
  }
}

// How far two pictures' grids lie apart: the largest cell difference of any channel, and the mean one.
function compareGrids(a, b) {
  let largest = 0, total = 0;
  for (let i = 0; i < a.length; ++i)
    for (let k = 0; k < 3; ++k) {
      const d = Math.abs(a[i][k] - b[i][k]);
      largest = Math.max(largest, d);
      total += d;
    }
  return {largest, mean: total / (a.length * 3)};
}

async function shotAt(seconds, viewport) {
  const game = await openGame(chromium.browser, server.url,
    {...viewport, query: `trace&fixedstep&pauseat=${seconds}`});
  try {
    await game.waitForGameTime(seconds);
    // Two more animation frames: the paused game's last picture is the one on screen.
    await game.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return await game.page.screenshot({type: 'png'});
  } finally {
    await game.close();
  }
}

function desktopShot(seconds) {
  const folder = mkdtempSync(path.join(tmpdir(), 'rulo-desktop-'));
  try {
    const script = path.join(folder, 'fixed-frames.txt');
    writeFileSync(script, '');  // a script, even an empty one, steps fixed 1/60 s frames
    const file = path.join(folder, 'shot.png');
    execFileSync(nativeGame, ['--window', '540x960', '--screenshot', file, '--at', String(seconds), '--script', script,
      '--data-dir', path.join(folder, 'data')], {stdio: 'ignore'});
    return readFileSync(file);
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

describe(`the game in ${browserName}`, () => {
  test('loads without console errors and draws with WebGL2', async () => {
    const game = await openGame(chromium.browser, server.url);
    try {
      const context = await game.page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        // getContext hands back the context the game made, or null when it made another kind.
        return {webgl2: canvas.getContext('webgl2') !== null, width: canvas.width, height: canvas.height};
      });
      assert.deepEqual(context, {webgl2: true, width: 540, height: 960});
      assert.equal(await game.page.$eval('#loading', (e) => e.hidden), true, 'the loading bar is gone');
      assert.deepEqual((await game.inspect('Container_LevelInfo/Label')).text, 'Level 1');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  test('touches on level 1\'s rolls in order complete it; its next-level button starts level 2, kept after a reload', async () => {
    const plan = levelOnePlan();
    const game = await openGame(chromium.browser, server.url);
    try {
      const saves = await game.saves();
      await playLevelOne(game, plan);
      const completedAt = await game.gameTime();
      await game.waitForGameTime(completedAt + (plan.next.frame - plan.complete) / 60 + 0.25);
      const from = game.lines.length;
      await game.tap(plan.next);
      await game.waitForLine(/click Button_LevelEndCompleteAnimation_NextLevel$/, from);
      await game.waitForLine(/push Game$/, from);
      assert.equal((await game.inspect('Container_LevelInfo/Label')).text, 'Level 2');
      await game.waitForSaved(saves);

      await game.reload();
      assert.equal((await game.inspect('Container_LevelInfo/Label')).text, 'Level 2');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  test('a settings switch turned on and then off keeps its state across reloads; sound runs after the first touch', async () => {
    const plan = headlessTrace(['--autoplay', '--before-play', 'Button_Settings,SliderToogleMusic']);
    const [settings] = tracePoints(plan, /^press Button_Settings$/);
    const [music] = tracePoints(plan, /^press SliderToogleMusic$/);
    assert.ok(settings && music, 'the plan has both presses: ' + plan.join('\n'));

    const game = await openGame(chromium.browser, server.url);
    const openSettings = async () => {
      const from = game.lines.length;
      await game.tap(settings);
      await game.waitForLine(/push Settings$/, from);
      return (await game.inspect('SliderToogleMusic')).value;
    };
    const toggleMusic = async (to) => {
      const saves = await game.saves();
      await game.tap(music);
      await game.waitFor('SliderToogleMusic', (s) => s.value === to);
      await game.waitForSaved(saves);
    };
    try {
      assert.ok((await game.page.evaluate(() => Module.rulo.audioStates())).every((s) => s !== 'running'),
        'no sound before the player touches the page');
      // Music is off on a first visit.
      assert.equal(await openSettings(), 0);
      if (soundOut) {
        await game.page.waitForFunction(() => Module.rulo.audioStates().includes('running'), {timeout: 30_000})
          .catch(async () => assert.fail('no sound after the first touch: ' + await game.page.evaluate(() => Module.rulo.audioStates())));
      }
      await toggleMusic(1);
      await game.reload();
      assert.equal(await openSettings(), 1);
      await toggleMusic(0);
      await game.reload();
      assert.equal(await openSettings(), 0);
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  test('level 1 at a fixed moment looks like the desktop window\'s picture of it', async () => {
    const browserShot = await shotAt(shotSeconds, {width: 540, height: 960});
    const [web, desktop] = await gridMeans([browserShot, desktopShot(shotSeconds)], 6, 8);
    const apart = compareGrids(web, desktop);
    // Rasterisers differ at edges; a missing layer or a wrong colour moves whole cells.
    assert.ok(apart.largest < 40 && apart.mean < 6, 'the pictures differ: ' + JSON.stringify(apart));
  });

  test('a landscape viewport shows the whole portrait frame, centred, the stage beside it', async () => {
    const portrait = await shotAt(shotSeconds, {width: 540, height: 960});
    const landscape = await shotAt(shotSeconds, {width: 960, height: 540});
    // The frame is 9:16 as tall as the viewport: 304 x 540, from x = 328.
    const frame = {x: 328, y: 0, width: 304, height: 540};
    const [portraitGrid] = await gridMeans([portrait], 6, 8);
    const [frameGrid] = await gridMeans([landscape], 6, 8, frame);
    const apart = compareGrids(portraitGrid, frameGrid);
    assert.ok(apart.largest < 40 && apart.mean < 6, 'the landscape frame is not the portrait picture: ' + JSON.stringify(apart));
    // Left and right of the frame: the level's own stage carried on, never black bars.
    const [margins] = await gridMeans([landscape], 2, 1, {x: 0, y: 0, width: 320, height: 540});
    for (const cell of margins) assert.ok(Math.max(...cell) > 40, 'a margin is black: ' + cell);
  });

  test('a hidden tab stops game time, sound and vibration, lets the screen dim and copies the progress; shown again all resume', async () => {
    // The page's vibration and wake lock, recorded: headless Chromium has neither a motor nor a screen.
    const recordDevice = () => {
      window.device = {vibrations: [], requests: 0, held: 0};
      navigator.vibrate = (pattern) => (window.device.vibrations.push(pattern), true);
      Object.defineProperty(navigator, 'wakeLock', {value: {request: async () => {
        window.device.requests++;
        window.device.held++;
        const sentinel = new EventTarget();
        sentinel.release = async () => { window.device.held--; sentinel.dispatchEvent(new Event('release')); };
        return sentinel;
      }}});
    };
    const game = await openGame(chromium.browser, server.url, {beforeLoad: (page) => page.evaluateOnNewDocument(recordDevice)});
    const device = () => game.page.evaluate(() => window.device);
    // Headless Chromium never hides its one tab: the page is told so as a browser tells it.
    const setHidden = (hidden) => game.page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const animationFrames = (n) => game.page.evaluate((count) => new Promise((resolve) => {
      let left = count;
      const step = () => (--left > 0 ? requestAnimationFrame(step) : resolve());
      requestAnimationFrame(step);
    }), n);
    const audio = async (state) => soundOut && game.page.waitForFunction(
      (s) => Module.rulo.audioStates().length > 0 && Module.rulo.audioStates().every((a) => a === s), {timeout: 30_000}, state);
    try {
      await game.page.keyboard.press('Shift');  // the first gesture lets sound start
      await audio('running');
      await game.page.waitForFunction(() => window.device.held === 1, {timeout: 30_000});
      const saves = await game.saves();
      await setHidden(true);
      const hiddenAt = await game.gameTime();
      await animationFrames(30);
      assert.equal(await game.gameTime(), hiddenAt, 'game time ran in a hidden tab');
      await audio('suspended');
      await game.waitForSaved(saves);
      const hidden = await device();
      assert.equal(hidden.vibrations.at(-1), 0, 'the vibration is stopped: ' + JSON.stringify(hidden));
      assert.equal(hidden.held, 0, 'the screen may dim in a hidden tab');

      await setHidden(false);
      await game.waitForGameTime(hiddenAt + 10 / 60);
      await audio('running');
      await game.page.waitForFunction(() => window.device.held === 1 && window.device.requests === 2, {timeout: 30_000});
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  test('a WebGL context lost mid-level shows a notice and stops the game; restored, the same picture and play go on', async () => {
    const plan = levelOnePlan();
    const game = await openGame(chromium.browser, server.url);
    const animationFrames = (n) => game.page.evaluate((count) => new Promise((resolve) => {
      let left = count;
      const step = () => (--left > 0 ? requestAnimationFrame(step) : resolve());
      requestAnimationFrame(step);
    }), n);
    const shot = async () => (await animationFrames(2), game.page.screenshot({type: 'png'}));
    // A lost context hands out no extension: the one that restores it is taken before.
    const lose = (what) => game.page.evaluate((w) => {
      window.loseContext ||= document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
      window.loseContext[w]();
    }, what);
    const noticeShown = () => game.page.$eval('#context-lost', (e) => !e.hidden);
    try {
      // The first roll opened, then play paused a moment later: the picture to come back to.
      const started = await game.gameTime();
      const [first, ...rest] = plan.taps;
      await game.waitForGameTime(started + (first.frame - plan.start) / 60);
      await game.tap(first);
      const pausedAt = (await game.gameTime()) + 0.5;
      await game.page.evaluate((t) => Module._rulo_web_pause_at(t), pausedAt);
      await game.waitForGameTime(pausedAt);
      const before = await shot();

      await lose('loseContext');
      await game.waitForLine(/the WebGL context is lost/);
      assert.equal(await noticeShown(), true, 'the notice is shown while the context is lost');
      await game.page.evaluate(() => Module._rulo_web_pause_at(-1));
      const lostAt = await game.gameTime();
      await animationFrames(20);
      assert.equal(await game.gameTime(), lostAt, 'game time ran without a context');

      await game.page.evaluate((t) => Module._rulo_web_pause_at(t), lostAt);
      await lose('restoreContext');
      await game.waitForLine(/the WebGL context is restored/);
      assert.equal(await noticeShown(), false, 'the notice goes with the restored context');
      const [was, is] = await gridMeans([before, await shot()], 6, 8);
      const apart = compareGrids(was, is);
      assert.ok(apart.largest < 12 && apart.mean < 2, 'the restored picture is not the one before: ' + JSON.stringify(apart));

      // The level goes on from its opened roll: the remaining rolls complete it.
      assert.equal((await game.inspect('Container_LevelInfo/Label')).text, 'Level 1');
      await game.page.evaluate(() => Module._rulo_web_pause_at(-1));
      for (const [i, tap] of rest.entries()) {
        await game.waitForGameTime(started + (tap.frame - plan.start) / 60 + 0.5 * (i + 1));
        await game.tap(tap);
      }
      await game.waitForLine(/GameComplete$/);
      assert.deepEqual(game.errors, []);
    } finally {
      await game.close();
    }
  });

  // Puppeteer's WebDriver BiDi has no offline mode (setOfflineMode is unsupported there).
  test('after the first visit a reload without network still starts the game', {skip: inFirefox && 'no offline mode over WebDriver BiDi'}, async () => {
    const game = await openGame(chromium.browser, server.url);
    try {
      // The service worker has the site's files once it controls the page.
      await game.page.evaluate(() => navigator.serviceWorker.ready);
      await game.reload();
      await game.page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30_000});
      await game.page.setOfflineMode(true);
      await game.reload();
      assert.equal((await game.inspect('Container_LevelInfo/Label')).text, 'Level 1');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.page.setOfflineMode(false);
      await game.close();
    }
  });

  test('the loading bar follows the wasm as well as the data file, and never goes back', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.setViewport({width: 540, height: 960});
      await page.evaluateOnNewDocument(() => {
        window.barWidths = [];
        document.addEventListener('DOMContentLoaded', () => {
          const bar = document.getElementById('progress');
          new MutationObserver(() => window.barWidths.push(parseFloat(bar.style.width))).observe(bar, {attributes: true});
        });
      });
      // The wasm is held back until the data file is in: the bar then shows the data file's share alone.
      let releaseWasm;
      const wasmHeld = new Promise((resolve) => { releaseWasm = resolve; });
      let dataDone;
      const dataIn = new Promise((resolve) => { dataDone = resolve; });
      await page.setRequestInterception(true);
      page.on('request', async (request) => {
        if (/\.wasm$/.test(new URL(request.url()).pathname)) await wasmHeld;
        await request.continue();
      });
      page.on('requestfinished', (request) => { if (/\.data$/.test(new URL(request.url()).pathname)) dataDone(); });
      await page.goto(server.url + '?trace', {waitUntil: 'domcontentloaded'});
      await dataIn;
      const files = await page.evaluate(() => JSON.parse(document.getElementById('site-files').textContent));
      const dataShare = 100 * files['rulo_web.data'].sent / (files['rulo_web.data'].sent + files['rulo_web.wasm'].sent);
      const width = () => page.evaluate(() => parseFloat(document.getElementById('progress').style.width));
      await page.waitForFunction((share) => Math.abs(parseFloat(document.getElementById('progress').style.width) - share) < 1,
        {timeout: 30_000}, dataShare).catch(async () => assert.fail(`the bar shows ${await width()} %, not the data file's ${dataShare} %`));
      releaseWasm();
      await page.waitForFunction(() => document.getElementById('loading').hidden, {timeout: 90_000});
      const widths = await page.evaluate(() => window.barWidths);
      assert.ok(widths.every((w, i) => i === 0 || w >= widths[i - 1]), 'the bar went back: ' + widths);
      assert.equal(widths.at(-1), 100);
    } finally {
      await context.close();
    }
  });

  test('the later levels\' pictures and the sounds come after the first frame, the next level first; a level waits for its own under the curtain',
    {skip: inFirefox && 'requests are held back through Chromium\'s interception'}, async () => {
      const plan = levelOnePlan();
      const requests = [];
      let releaseLevelTwo;
      const levelTwoHeld = new Promise((resolve) => { releaseLevelTwo = resolve; });
      const game = await openGame(chromium.browser, server.url, {
        beforeLoad: async (page) => {
          await page.evaluateOnNewDocument(() => {
            document.addEventListener('DOMContentLoaded', () => {
              const loading = document.getElementById('loading');
              new MutationObserver(() => { if (loading.hidden && !window.firstFrameAt) window.firstFrameAt = Date.now(); })
                .observe(loading, {attributes: true});
            });
          });
          await page.setRequestInterception(true);
          page.on('request', async (request) => {
            const name = new URL(request.url()).pathname.split('/').pop();
            requests.push({name, at: Date.now()});
            if (/^level_02\./.test(name)) await levelTwoHeld;
            await request.continue();
          });
        },
      });
      try {
        await playLevelOne(game, plan);
        const completedAt = await game.gameTime();
        await game.waitForGameTime(completedAt + (plan.next.frame - plan.complete) / 60 + 0.25);
        const from = game.lines.length;
        await game.tap(plan.next);
        await game.waitForLine(/click Button_LevelEndCompleteAnimation_NextLevel$/, from);
        await game.waitForGameTime((await game.gameTime()) + 3);
        assert.ok(!game.lines.slice(from).some((line) => /push Game$/.test(line)), 'level 2 started without its pictures');
        assert.equal((await game.inspect('LevelLoadingCont')).found, true, 'the curtain covers the wait');
        releaseLevelTwo();
        await game.waitForLine(/push Game$/, from);
        await game.page.waitForFunction(() => Module.rulo.laterPacks().pending.length === 0, {timeout: 90_000});
        assert.deepEqual(game.errors, []);
        // One pack at a time, none before the first frame: the sounds, level 2 (asked for by the game once
        // level 1 was built), the other levels in order, the music last.
        const firstFrameAt = await game.page.evaluate(() => window.firstFrameAt);
        const packs = requests.filter((r) => /\.pack$/.test(r.name));
        for (const pack of packs) assert.ok(pack.at >= firstFrameAt, pack.name + ' was asked for before the first frame');
        const order = packs.map((r) => r.name.split('.')[0]);
        const levels = Array.from({length: 18}, (_, i) => 'level_' + String(i + 3).padStart(2, '0'));
        assert.ok(order.indexOf('level_02') <= 1, 'level 2 came first or right after the sounds: ' + order);
        assert.deepEqual(order.filter((name) => name !== 'level_02'), ['sounds', ...levels, 'music']);
        assert.deepEqual((await game.page.evaluate(() => Module.rulo.laterPacks())).arrived, order);
      } finally {
        releaseLevelTwo();
        await game.close();
      }
    });

  test('the first play frame uploads no screen picture: the curtain\'s boot sent them, as level 2\'s start finds them sent',
    {skip: inFirefox && 'the renderer\'s counts are the same in both browsers'}, async () => {
      const game = await openGame(chromium.browser, server.url, {query: 'trace&fixedstep&autoplay=2&profile'});
      try {
        const starts = [];
        while (starts.length < 2) {
          const line = await game.waitForLine(/^\[trace\] \d+ push Game$/, game.lines.indexOf(`[trace] ${starts.at(-1)} push Game`) + 1);
          starts.push(Number(/(\d+) push Game$/.exec(line)[1]));
        }
        await game.waitForGameTime((await game.gameTime()) + 0.1);
        const [header, ...rows] = (await game.page.evaluate(() => Module.rulo.profile())).trim().split('\n');
        const column = header.split(',').indexOf('texture_bytes');
        const uploaded = (frame) => Number(rows.map((row) => row.split(',')).find((r) => Number(r[0]) === frame)[column]);
        // What is left in both is the level's own first drawing (new glyphs in the atlas), not first use.
        assert.ok(uploaded(starts[0]) <= uploaded(starts[1]),
          `level 1's first play frame uploaded ${uploaded(starts[0])} texture bytes, level 2's ${uploaded(starts[1])}`);
        assert.deepEqual(game.errors, []);
      } finally {
        await game.close();
      }
    });

  test('where the browser refuses storage the game plays with one notice', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.setViewport({width: 540, height: 960, hasTouch: true});
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }});
      });
      const lines = await followConsole(page);
      await page.goto(server.url + '?trace', {waitUntil: 'load'});
      await page.waitForFunction(() => document.getElementById('loading').hidden, {timeout: 90_000});
      const notice = await page.$eval('#notice', (e) => ({hidden: e.hidden, text: e.textContent}));
      assert.equal(notice.hidden, false);
      assert.match(notice.text, /progress is not saved/);
      assert.equal((await lines()).filter((l) => /progress will not be kept/.test(l)).length, 1);
    } finally {
      await context.close();
    }
  });
});
