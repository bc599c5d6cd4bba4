// The first frames of play in headless Chromium (?profile, fixed 1/60 s frames, levels 1 and 2 by autoplay):
// each level's first frame of the Game screen and the frame before it, their logic, render and GPU time.
// Usage: node tools/web/first_play.mjs [RUNS] [SITE]
import {launchBrowser, openGame, serveSite} from '../../tests/web/support.mjs';

const runs = Number(process.argv[2] || 3);
const server = await serveSite(process.argv[3]);
try {
  for (let run = 0; run < runs; ++run) {
    const chromium = await launchBrowser();
    try {
      const game = await openGame(chromium.browser, server.url, {query: 'trace&fixedstep&autoplay=2&profile'});
      await game.waitForLine(/the game ended with status/);
      const csv = await game.page.evaluate(() => Module.rulo.profile());
      const [header, ...rows] = csv.trim().split('\n');
      const names = header.split(',');
      const byFrame = new Map(rows.map((row) => {
        const r = Object.fromEntries(row.split(',').map((v, i) => [names[i], Number(v)]));
        return [r.frame, r];
      }));
      const starts = game.lines.map((l) => /^\[trace\] (\d+) push Game$/.exec(l)).filter(Boolean).map((m) => Number(m[1]));
      const worst = [...byFrame.values()].sort((a, b) => b.logic_ms + b.render_ms - a.logic_ms - a.render_ms).slice(0, 3);
      const show = (r) => r ? `frame ${r.frame}: ${(r.logic_ms + r.render_ms).toFixed(1)} ms (logic ${r.logic_ms.toFixed(1)}, render ${r.render_ms.toFixed(1)}, gpu ${r.present_ms.toFixed(1)}, ui ${r.ui_ms.toFixed(1)}, texture bytes ${r.texture_bytes})` : 'none';
      for (const start of starts)
        console.log(`run ${run} play from ${start}: ` + [0, 1, 2].map((d) => show(byFrame.get(start + d))).join('; '));
      console.log(`run ${run} costliest: ` + worst.map(show).join('; '));
      await game.close();
    } finally {
      await chromium.close();
    }
  }
} finally {
  server.close();
}
