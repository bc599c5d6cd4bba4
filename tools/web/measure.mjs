// The browser figures of docs/web.md, in headless Chromium at 540x960 against the built site:
// navigation to the first frame and to play (the Game screen pushed), frame times over 10 s of play
// (p50, p99), the wasm memory and the JavaScript heap; then screenshots portrait and landscape.
// Usage: node tools/web/measure.mjs [RUNS] [IMAGES_DIR]   (tools/web/measure.sh runs it)
import {launchBrowser, openGame, serveSite} from '../../tests/web/support.mjs';

const runs = Number(process.argv[2] || 3);
const images = process.argv[3];

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}
const median = (values) => quantile(values, 0.5);

const server = await serveSite();
const chromium = await launchBrowser();
try {
  const results = [];
  for (let run = 0; run < runs; ++run) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true});
    let playAt = null;
    const start = Date.now();
    page.on('console', (m) => { if (playAt === null && / push Game$/.test(m.text())) playAt = Date.now() - start; });
    await page.goto(server.url + '?trace', {waitUntil: 'load'});
    await page.waitForFunction(() => document.getElementById('loading').hidden, {timeout: 120_000});
    const firstFrameAt = Date.now() - start;
    while (playAt === null) await new Promise((resolve) => setTimeout(resolve, 10));
    // Ten seconds of play as the browser paces it: the time between animation frames.
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const deltas = [];
      let last = performance.now();
      const begin = last;
      function step(now) {
        deltas.push(now - last);
        last = now;
        if (now - begin < 10_000) requestAnimationFrame(step); else resolve(deltas);
      }
      requestAnimationFrame(step);
    }));
    const memory = await page.evaluate(() => ({wasm: Module.HEAP8.length, js: performance.memory ? performance.memory.usedJSHeapSize : 0}));
    results.push({firstFrameAt, playAt, p50: quantile(frames, 0.5), p99: quantile(frames, 0.99), frames: frames.length, ...memory});
    await context.close();
  }
  const pick = (key) => median(results.map((r) => r[key]));
  console.log(JSON.stringify(results));
  console.log(`navigation to the first frame: median ${pick('firstFrameAt')} ms; to play (Game screen): median ${pick('playAt')} ms`);
  console.log(`frame time over 10 s of play: p50 ${pick('p50').toFixed(1)} ms, p99 ${pick('p99').toFixed(1)} ms (median of ${runs} runs)`);
  console.log(`memory: wasm ${(pick('wasm') / 1048576).toFixed(1)} MiB, JavaScript heap ${(pick('js') / 1048576).toFixed(1)} MiB`);

  if (images) {
    for (const [name, width, height] of [['web_portrait', 540, 960], ['web_landscape', 960, 540]]) {
      const game = await openGame(chromium.browser, server.url, {width, height, query: 'trace&fixedstep&pauseat=3'});
      await game.waitForGameTime(3);
      await game.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await game.page.screenshot({path: `${images}/${name}.png`});
      await game.close();
    }
  }
} finally {
  await chromium.close();
  server.close();
}
