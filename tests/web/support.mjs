// What the browser tests share: the built site served on 127.0.0.1, headless Chromium, the game's
// console lines, its game time, and plans made by the headless game in node (where to tap, when).
import {spawn, execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webBuild = process.env.RULO_WEB_BUILD || path.join(root, 'build/web');
export const site = path.join(webBuild, 'site');
export const chromium = process.env.RULO_CHROMIUM || '/usr/bin/chromium';
export const firefox = process.env.RULO_FIREFOX || '/usr/bin/firefox-esr';
// The browser the page's tests drive: chromium (headless) or firefox (Firefox ESR over WebDriver BiDi,
// on the display Xvfb gives, for WebGL).
export const browserName = process.env.RULO_BROWSER || 'chromium';
export const inFirefox = browserName === 'firefox';

// A wait gives up after this long: only a broken game takes it, a slow machine does not come near it.
export const patience = 90_000;

// The site (build/web/site unless another folder is named) on a free port of 127.0.0.1 for as long as
// the tests run.
export async function serveSite(folder = site) {
  const server = spawn('python3', [path.join(root, 'tools/web/serve.py'), folder, '--port', '0', '--quiet'],
    {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/[0-9.]+:\d+\//.exec(text);
      if (m) resolve(m[0]);
    });
    server.on('exit', (code) => reject(new Error('the site server ended with ' + code)));
  });
  return {url, close: () => server.kill()};
}

export async function launchBrowser() {
  if (inFirefox) return launchFirefox();
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--autoplay-policy=user-gesture-required', '--disable-gpu-vsync', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = mkdtempSync(path.join(tmpdir(), 'rulo-chromium-'));
  const browser = await puppeteer.launch({executablePath: chromium, headless: 'new', args, userDataDir: profile});
  return {browser, close: async () => { await browser.close(); rmSync(profile, {recursive: true, force: true}); }};
}

async function launchFirefox() {
  const profile = mkdtempSync(path.join(tmpdir(), 'rulo-firefox-'));
  const browser = await puppeteer.launch({product: 'firefox', protocol: 'webDriverBiDi', executablePath: firefox,
    headless: false, userDataDir: profile, extraPrefsFirefox: {'webgl.force-enabled': true}});
  return {browser, close: async () => { await browser.close(); rmSync(profile, {recursive: true, force: true}); }};
}

// Firefox over BiDi does not report every console message of a page in its own context: there the
// page's console calls are kept in the page and read from there, and only from there.
function keepConsole() {
  window.ruloConsole = [];
  for (const type of ['log', 'info', 'warn', 'error']) {
    const original = console[type].bind(console);
    console[type] = (...args) => {
      window.ruloConsole.push({type, text: args.map(String).join(' ')});
      original(...args);
    };
  }
  window.addEventListener('error', (event) => window.ruloConsole.push({type: 'pageerror', text: String(event.message)}));
}

// The console lines of a page not opened by openGame, from before its first load: returns the
// function that gives them so far.
export async function followConsole(page) {
  const lines = [];
  if (inFirefox) await page.evaluateOnNewDocument(keepConsole);
  else page.on('console', (message) => lines.push(message.text()));
  return async () => {
    if (inFirefox) lines.push(...await page.evaluate(() => (window.ruloConsole || []).splice(0).map((entry) => entry.text)));
    return lines;
  };
}

// A page of its own browser context (its own storage and service worker), following the console.
// beforeLoad(page), when given, runs before the page loads (to follow its requests, say).
export async function openGame(browser, url, {width = 540, height = 960, ratio = 1, query = 'trace&fixedstep', beforeLoad} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width, height, deviceScaleFactor: ratio, hasTouch: true, isMobile: false});
  if (beforeLoad) await beforeLoad(page);
  if (inFirefox) await page.evaluateOnNewDocument(keepConsole);
  const game = new GamePage(page, context, url + '?' + query);
  await game.load();
  return game;
}

export class GamePage {
  constructor(page, context, address) {
    this.page = page;
    this.context = context;
    this.address = address;
    this.lines = [];
    this.errors = [];
    if (inFirefox) {
      this.poller = setInterval(() => this.readKeptLines(), 50);
    } else {
      page.on('console', (message) => this.addLine(message.type(), message.text()));
      page.on('pageerror', (error) => this.errors.push('page error: ' + error.message));
    }
  }

  addLine(type, text) {
    if (type === 'pageerror') {
      this.errors.push('page error: ' + text);
      return;
    }
    this.lines.push(text);
    if (type === 'error') this.errors.push(text);
  }

  // The lines the page kept since the last look (Firefox).
  async readKeptLines() {
    if (!inFirefox) return;
    const kept = await this.page.evaluate(() => (window.ruloConsole ? window.ruloConsole.splice(0) : [])).catch(() => []);
    for (const {type, text} of kept) this.addLine(type, text);
  }

  // Loads (or reloads) the page and waits until the game's first screen of play is pushed.
  async load() {
    this.lines = [];
    await this.page.goto(this.address, {waitUntil: 'load'});
    await this.waitForLine(/push Game$/);
  }

  async reload() {
    this.lines = [];
    await this.page.reload({waitUntil: 'load'});
    await this.waitForLine(/push Game$/);
  }

  // The first console line (since the last load) that matches, waiting for it.
  async waitForLine(pattern, from = 0) {
    const deadline = Date.now() + patience;
    for (;;) {
      await this.readKeptLines();
      const found = this.lines.slice(from).find((line) => pattern.test(line));
      if (found) return found;
      if (Date.now() > deadline)
        throw new Error('no console line matching ' + pattern + '; the last ones:\n' + this.lines.slice(-15).join('\n'));
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  gameTime() { return this.page.evaluate(() => Module._rulo_web_game_time()); }

  // Waits until the game's own clock reaches `seconds`.
  async waitForGameTime(seconds) {
    const deadline = Date.now() + patience;
    while ((await this.gameTime()) < seconds) {
      if (Date.now() > deadline) throw new Error('game time never reached ' + seconds + ' s');
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }

  // What a shown object of that name shows: {found, text, value}.
  inspect(name) {
    return this.page.evaluate((n) => JSON.parse(Module.ccall('rulo_web_inspect', 'string', ['string'], [n])), name);
  }

  async waitFor(name, predicate) {
    const deadline = Date.now() + patience;
    for (;;) {
      const state = await this.inspect(name);
      if (predicate(state)) return state;
      if (Date.now() > deadline) throw new Error(name + ' never showed what was awaited: ' + JSON.stringify(state));
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  // A finger at a game point (engine pixels, origin bottom left), held for a few frames as a finger is.
  // Firefox's WebDriver BiDi refuses touch actions on a desktop build (synthesizeTouchAtPoint fails
  // with NS_ERROR_ILLEGAL_VALUE), so there the finger is the mouse, which the game takes as pointer -1.
  async tap(point) {
    const height = this.page.viewport().height;
    const [down, up] = inFirefox
      ? [() => this.page.mouse.move(point.x, height - point.y).then(() => this.page.mouse.down()), () => this.page.mouse.up()]
      : [() => this.page.touchscreen.touchStart(point.x, height - point.y), () => this.page.touchscreen.touchEnd()];
    await down();
    await this.waitForGameTime((await this.gameTime()) + 3 / 60);
    await up();
  }

  // Copies of the settings store to IndexedDB so far.
  saves() { return this.page.evaluate(() => Module.rulo.saves); }

  // Waits until a copy newer than the `since`-th one holds every write so far.
  async waitForSaved(since) {
    await this.page.waitForFunction((n) => Module.rulo.saves > n && !Module.rulo.saving(), {timeout: patience}, since);
  }

  // Closing a context while its service worker still installs can leave the worker behind and break
  // the browser for every later context: the page's worker is let finish installing first.
  async close() {
    let timer;
    const gaveUp = new Promise((resolve) => { timer = setTimeout(resolve, patience); });
    const installed = this.page.evaluate(() => ('serviceWorker' in navigator ? navigator.serviceWorker.ready.then(() => true) : true));
    await Promise.race([installed, gaveUp]).catch(() => {});
    clearTimeout(timer);
    clearInterval(this.poller);
    // A browser lost while the context closes is started again by the next test (browser.test.mjs).
    await this.context.close().catch((error) => { if (this.page.browser().connected) throw error; });
  }
}

// The headless game compiled to wasm, in node: its trace lines for that command line.
export function headlessTrace(args) {
  const data = mkdtempSync(path.join(tmpdir(), 'rulo-plan-'));
  try {
    const out = execFileSync('node', [path.join(webBuild, 'rulo.js'), '--headless', '--trace', '--data-dir', data, ...args],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
    return out.split('\n').filter((line) => line.length > 0);
  } finally {
    rmSync(data, {recursive: true, force: true});
  }
}

// "[trace] 121 autoplay tap roll 0 at 174 693" -> {frame: 121, what: 'autoplay tap roll 0', x: 174, y: 693}
export function tracePoints(lines, pattern) {
  return lines.map((line) => /^\[trace\] (\d+) (.*) at (-?\d+) (-?\d+)$/.exec(line))
    .filter((m) => m && pattern.test(m[2]))
    .map((m) => ({frame: Number(m[1]), what: m[2], x: Number(m[3]), y: Number(m[4])}));
}

export function traceFrame(lines, pattern) {
  const line = lines.find((l) => pattern.test(l));
  if (!line) throw new Error('the headless plan has no line matching ' + pattern);
  return Number(/^\[trace\] (\d+)/.exec(line)[1]);
}

// Where and when the headless game taps level 1's rolls and then its next-level button.
export function levelOnePlan() {
  const plan = headlessTrace(['--autoplay', '--levels', '2', '--before-play', 'wait:2']);
  const start = traceFrame(plan, /push Game$/);
  const complete = traceFrame(plan, /GameComplete$/);
  const taps = tracePoints(plan, /^autoplay tap roll/).filter((t) => t.frame < complete);
  const [next] = tracePoints(plan, /^autoplay press Button_LevelEndCompleteAnimation_NextLevel/);
  if (taps.length < 2 || !next) throw new Error('the plan lacks the taps or the button: ' + plan.join('\n'));
  return {start, complete, taps, next};
}

// Touches on level 1's rolls at the plan's moments, until the level is complete. Each tap comes half a
// second later for each one before it: a finger that lifts a frame late must not find the last roll
// still moving.
export async function playLevelOne(game, plan) {
  const started = await game.gameTime();
  for (const [i, tap] of plan.taps.entries()) {
    await game.waitForGameTime(started + (tap.frame - plan.start) / 60 + 0.5 * i);
    await game.tap(tap);
  }
  await game.waitForLine(/GameComplete$/);
}
