// The cost of the browser build's own frames in headless Chromium: the game plays levels 1 and 2 by
// itself with fixed 1/60 s frames (?autoplay=2&fixedstep) and profiles every frame (?profile):
// the frame callback's logic and render time, and the GPU's share, waited for with gl.finish() in
// that mode only. The frames are split into play (the Game screen up to its completion) and the
// reveal (the level-end animation up to its next-level button). Animation frames pace nothing here:
// what is measured is the work of a frame, not the 60 Hz the browser asks for.
// Usage: node tools/web/frames.mjs [RUNS] [SITE...]   (one site or several, measured in alternation);
// RULO_VIEWPORT=393x852@2 measures another viewport (CSS pixels, device pixel ratio), 540x960@1 by default;
// RULO_WEB_FIGURES=FILE appends the last site's medians there as "frame NAME VALUE aim AIM" lines.
import {appendFileSync} from 'node:fs';
import {launchBrowser, openGame, serveSite} from '../../tests/web/support.mjs';

const runs = Number(process.argv[2] || 3);
const sites = process.argv.slice(3);
const [, vw, vh, vr] = /^(\d+)x(\d+)@([\d.]+)$/.exec(process.env.RULO_VIEWPORT || '540x960@1') || [0, 540, 960, 1];
const viewport = {width: Number(vw), height: Number(vh), ratio: Number(vr)};

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))] : 0;
}
const median = (values) => quantile(values, 0.5);

// "[trace] 64 push Game" -> 64
function framesOf(lines, pattern) {
  return lines.map((line) => /^\[trace\] (\d+) (.*)$/.exec(line)).filter((m) => m && pattern.test(m[2]))
    .map((m) => Number(m[1]));
}

function parseProfile(csv) {
  const [header, ...rows] = csv.trim().split('\n');
  const names = header.split(',');
  return rows.map((row) => Object.fromEntries(row.split(',').map((v, i) => [names[i], Number(v)])));
}

// The rows whose frame lies in one of the [from, to) spans.
function within(rows, spans) {
  return rows.filter((r) => spans.some(([from, to]) => r.frame >= from && r.frame < to));
}

function summary(rows) {
  const cost = rows.map((r) => r.logic_ms + r.render_ms);
  return {
    frames: rows.length,
    p50: median(cost),
    p99: quantile(cost, 0.99),
    max: quantile(cost, 1),
    logic: median(rows.map((r) => r.logic_ms)),
    gpu: median(rows.map((r) => r.present_ms)),
    draws: median(rows.map((r) => r.draw_calls)),
  };
}

export async function profileRun(browser, url, {width = 540, height = 960, ratio = 1} = {}) {
  const game = await openGame(browser, url, {width, height, ratio, query: 'trace&fixedstep&autoplay=2&profile'});
  try {
    await game.waitForLine(/the game ended with status/);
    const rows = parseProfile(await game.page.evaluate(() => Module.rulo.profile()));
    const lines = game.lines;
    const play = framesOf(lines, /^push Game$/).map((from, i) => [from, framesOf(lines, /^GameComplete$/)[i]]);
    const reveal = framesOf(lines, /^push LevelEndCompleteAnimation$/)
      .map((from, i) => [from, framesOf(lines, /NextLevel$/)[i] ?? Infinity]);
    return {play: summary(within(rows, play)), reveal: summary(within(rows, reveal)), all: summary(rows)};
  } finally {
    await game.close();
  }
}

const f = (v) => v.toFixed(2);
function line(name, s) {
  return `${name.padEnd(7)} ${String(s.frames).padStart(4)} frames: p50 ${f(s.p50)} ms, p99 ${f(s.p99)} ms, ` +
    `max ${f(s.max)} ms (logic p50 ${f(s.logic)}, gpu p50 ${f(s.gpu)}, draw calls p50 ${s.draws})`;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const servers = [];
  for (const site of sites.length ? sites : [undefined]) servers.push(await serveSite(site));
  try {
    const results = servers.map(() => []);
    // A browser of its own for every run: nothing one run leaves behind (a service worker) reaches the next.
    for (let run = 0; run < runs; ++run)
      for (let i = 0; i < servers.length; ++i) {
        const chromium = await launchBrowser();
        try {
          results[i].push(await profileRun(chromium.browser, servers[i].url, viewport));
        } finally {
          await chromium.close();
        }
      }
    for (let i = 0; i < servers.length; ++i) {
      console.log(`== ${sites[i] || 'build/web/site'} at ${viewport.width}x${viewport.height}, ratio ${viewport.ratio} ` +
        `(${runs} runs; the run of median play p99)`);
      const runsByP99 = [...results[i]].sort((a, b) => a.play.p99 - b.play.p99);
      for (const r of results[i]) console.log(`  run: play p50 ${f(r.play.p50)} p99 ${f(r.play.p99)}; reveal p50 ${f(r.reveal.p50)} p99 ${f(r.reveal.p99)}`);
      const mid = runsByP99[Math.floor((runsByP99.length - 1) / 2)];
      console.log('  ' + line('play', mid.play));
      console.log('  ' + line('reveal', mid.reveal));
      console.log('  ' + line('all', mid.all));
    }
    // The last site's figures against the aims, for tools/plots (KIND NAME VALUE aim AIM).
    if (process.env.RULO_WEB_FIGURES) {
      const last = results[results.length - 1];
      const mid = (key, q) => median(last.map((r) => r[key][q]));
      const lines = [['play', 'p50', 8], ['play', 'p99', 16.7], ['reveal', 'p50', 8], ['reveal', 'p99', 16.7]]
        .map(([part, q, aim]) => `frame ${part}_${q}_ms ${mid(part, q).toFixed(2)} aim ${aim}\n`);
      appendFileSync(process.env.RULO_WEB_FIGURES, lines.join(''));
    }
  } finally {
    for (const server of servers) server.close();
  }
}
