// A first visit over a slow link: the built site behind a loopback proxy of our own that holds every
// response to a shared bandwidth (the service worker would hide the browser's own throttling), in
// headless Chromium at 540x960, a fresh browser context per run. Prints the bytes that crossed the
// link before the first frame and in all, the time to the first frame and to play (the Game screen
// pushed), as medians.
// Usage: node tools/web/throttled.mjs [RUNS] [MBIT/S...]   (default 3 runs at 9 and 1.6 Mbit/s)
// Run tools/web.sh first. RULO_WEB_LATENCY_MS (default 40) delays each response's first byte;
// RULO_WEB_BUILD=FOLDER measures another build's site (FOLDER/site).
import http from 'node:http';
import {launchBrowser, serveSite} from '../../tests/web/support.mjs';

const runs = Number(process.argv[2] || 3);
const rates = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [9, 1.6];
const latencyMs = Number(process.env.RULO_WEB_LATENCY_MS || 40);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every response's bytes share one link of `mbit` Mbit/s: each slice waits for the link to be free.
function throttlingProxy(upstream, mbit) {
  const bytesPerMs = (mbit * 1e6) / 8 / 1000;
  let linkFreeAt = 0;
  const counter = {sent: 0};
  const server = http.createServer((request, response) => {
    const target = new URL(request.url, upstream);
    const forward = http.request(target, {method: request.method, headers: {...request.headers, host: target.host}}, async (answer) => {
      await sleep(latencyMs);
      response.writeHead(answer.statusCode, answer.headers);
      for await (const chunk of answer) {
        for (let at = 0; at < chunk.length; at += 8192) {
          const slice = chunk.subarray(at, at + 8192);
          const now = performance.now();
          linkFreeAt = Math.max(linkFreeAt, now) + slice.length / bytesPerMs;
          await sleep(linkFreeAt - now);
          counter.sent += slice.length;
          if (!response.write(slice)) await new Promise((resolve) => response.once('drain', resolve));
        }
      }
      response.end();
    });
    forward.on('error', () => response.destroy());
    request.pipe(forward);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({url: `http://127.0.0.1:${server.address().port}/`, counter, close: () => server.close()})));
}

async function firstVisit(browser, url, counter) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.setViewport({width: 540, height: 960});
    const sentBefore = counter.sent;
    let firstFrameBytes = null;
    const start = Date.now();
    let playAt = null;
    let firstFrameAt = null;
    page.on('console', (message) => { if (playAt === null && /push Game$/.test(message.text())) playAt = Date.now() - start; });
    await page.goto(url + '?trace', {waitUntil: 'domcontentloaded', timeout: 300_000});
    for (;;) {
      if (firstFrameBytes === null && await page.evaluate(() => document.getElementById('loading').hidden)) {
        firstFrameBytes = counter.sent - sentBefore;
        firstFrameAt = Date.now() - start;
      }
      if (firstFrameBytes !== null && playAt !== null) break;
      if (Date.now() - start > 300_000) throw new Error('no play within 300 s');
      await sleep(20);
    }
    // What is still to come after play starts (the later packs, the service worker's copies): the worker
    // is ready once the whole game is in.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const allAt = Date.now() - start;
    await sleep(2000);
    return {firstFrameAt, playAt, allAt, firstFrameBytes, allBytes: counter.sent - sentBefore};
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const site = await serveSite();
const {browser, close} = await launchBrowser();
try {
  for (const mbit of rates) {
    const proxy = await throttlingProxy(site.url, mbit);
    const results = [];
    for (let run = 0; run < runs; ++run) results.push(await firstVisit(browser, proxy.url, proxy.counter));
    proxy.close();
    const pick = (key) => median(results.map((r) => r[key]));
    console.log(`${mbit} Mbit/s, ${latencyMs} ms to each first byte, ${runs} runs: first frame ${(pick('firstFrameAt') / 1000).toFixed(2)} s, ` +
      `play ${(pick('playAt') / 1000).toFixed(2)} s, the offline copy ready ${(pick('allAt') / 1000).toFixed(2)} s; ` +
      `${(pick('firstFrameBytes') / 1e6).toFixed(2)} MB before the first frame, ` +
      `${(pick('allBytes') / 1e6).toFixed(2)} MB in all (the service worker's copies included)`);
  }
} finally {
  await close();
  site.close();
}
