// The page around the game: loading bar, the WebGL2 check, input (touch, mouse, Escape, the back
// gesture), the first gesture that lets sound start, visibility, notices and the offline cache.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const message = document.getElementById('message');
  const notice = document.getElementById('notice');

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // A WebGL2 context is the one thing the game cannot do without: say so instead of a blank page.
  if (!document.createElement('canvas').getContext('webgl2')) {
    progress.parentElement.hidden = true;
    message.textContent = 'rulo needs WebGL2, which this browser does not offer or has turned off. ' +
      'A current Chrome, Firefox, Safari or Edge plays it.';
    console.error('[error] WebGL2 is not available');
    return;
  }

  // The URL may ask for the trace (the browser tests read it) and a seed; nothing else reaches the game.
  const params = new URLSearchParams(location.search);
  const profileFile = '/memory/frames.csv';
  const args = [];
  if (params.has('trace')) args.push('--trace');
  const seed = params.get('seed');
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push('--seed', seed);
  // For measurements: every frame profiled into the page's memory (tools/web/frames.mjs reads it).
  if (params.has('profile')) args.push('--profile', profileFile);

  let ready = false;
  const rulo = {
    showNotice,
    // A profiled run's frames as CSV text, its profile ended first.
    profile() {
      Module._rulo_web_end_profile();
      return Module.FS.readFile(profileFile, {encoding: 'utf8'});
    },
    firstFrame() {
      loading.hidden = true;
      screenOn();
      // What the first frame did not need comes now (late.js); the offline copy once it is all here.
      if (rulo.fetchLaterPacks) rulo.fetchLaterPacks(keepOffline);
      else keepOffline();
    },
  };
  // The game's lines go to the console: trace and information as logs, warnings and errors as such.
  function log(line) {
    if (line.startsWith('[error]')) console.error(line);
    else if (line.startsWith('[warning]')) console.warn(line);
    else console.log(line);
  }
  // The site names its files after their content; emscripten asks for them by their plain names.
  const siteFiles = JSON.parse(document.getElementById('site-files').textContent);
  const locate = (name) => (siteFiles[name] ? siteFiles[name].name : name);
  const bar = loadingBar();
  window.Module = {
    arguments: args,
    locateFile: locate,
    instantiateWasm: (imports, receive) => instantiateCounted(imports, receive),
    canvas,
    rulo,
    print: log,
    printErr: log,
    // Emscripten reports the data file's download as "... (done/total)".
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m && Number(m[2]) > 0) bar.set('rulo_web.data', Number(m[1]) / Number(m[2]));
    },
    onRuntimeInitialized() {
      ready = true;
      // For tests and measurements: fixed 1/60 s frames, and a game time at which play stops.
      // And the game playing N levels by itself (autoplay=N), as the headless game's --autoplay does.
      const pauseAt = Number(params.get('pauseat'));
      const autoplay = /^[1-9][0-9]{0,2}$/.test(params.get('autoplay') || '') ? Number(params.get('autoplay')) : 0;
      Module._rulo_web_page_options(params.has('fixedstep') ? 1 : 0,
        params.has('pauseat') && pauseAt >= 0 ? pauseAt : -1, autoplay);
      sendSafeArea();
    },
    onAbort(what) {
      message.textContent = 'The game stopped: ' + what;
      loading.hidden = false;
    },
  };

  // The safe area (a notch, a camera hole, rounded corners): the game keeps its HUD clear of it. Read from a
  // hidden probe padded by env(safe-area-inset-*), again on every resize and turn.
  const safeArea = document.createElement('div');
  safeArea.id = 'safe-area';
  safeArea.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) ' +
    'env(safe-area-inset-left,0px)';
  document.body.appendChild(safeArea);
  function sendSafeArea() {
    if (!ready) return;
    const style = getComputedStyle(safeArea);
    const px = (value) => parseFloat(value) || 0;
    Module._rulo_web_safe_area(px(style.paddingTop), px(style.paddingRight), px(style.paddingBottom),
      px(style.paddingLeft));
  }
  rulo.sendSafeArea = sendSafeArea;
  window.addEventListener('resize', sendSafeArea);
  window.addEventListener('orientationchange', sendSafeArea);

  // Pointers: each touch is a finger, the mouse is finger -1. A pointer the browser cancels or that
  // loses its capture ends as an up, so no finger stays down.
  const down = new Set();
  function send(kind, event) {
    if (!ready) return;
    const rect = canvas.getBoundingClientRect();
    const id = event.pointerType === 'mouse' ? -1 : event.pointerId;
    Module._rulo_web_pointer(kind, id, event.clientX - rect.left, event.clientY - rect.top);
  }
  function gesture() {
    if (ready) Module._rulo_web_gesture();
  }
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    gesture();
    if (down.has(event.pointerId)) return;
    down.add(event.pointerId);
    try { canvas.setPointerCapture(event.pointerId); } catch (e) { /* a synthetic pointer has no capture */ }
    send(0, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!down.has(event.pointerId)) return;
    event.preventDefault();
    send(1, event);
  });
  function end(event) {
    if (!down.delete(event.pointerId)) return;
    send(2, event);
  }
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
  canvas.addEventListener('lostpointercapture', end);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Touches also come as touch events: keep the browser from scrolling or zooming with them.
  for (const type of ['touchstart', 'touchmove', 'touchend']) {
    canvas.addEventListener(type, (event) => event.preventDefault(), {passive: false});
  }

  // Escape and the browser's back gesture press the top screen's back button where it has one;
  // where it has none, back leaves the page as usual.
  document.addEventListener('keydown', (event) => {
    gesture();
    if (event.key === 'Escape' && !event.repeat && ready) {
      event.preventDefault();
      Module._rulo_web_back();
    }
  });
  history.pushState({rulo: true}, '');
  window.addEventListener('popstate', () => {
    if (ready && Module._rulo_web_back()) history.pushState({rulo: true}, '');
    else history.back();
  });

  // A hidden tab pauses the game and its sound, as a phone app sent to the background does, and
  // stops any vibration (the game stops its own too, once it runs).
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && navigator.vibrate) navigator.vibrate(0);
    if (ready) Module._rulo_web_set_hidden(document.hidden ? 1 : 0);
  });
  const screenOn = keepScreenOn();
  window.addEventListener('pagehide', () => {
    if (rulo.requestSync) rulo.requestSync();
  });

  followContextLoss();

  // Registered once every file is in, so that its copy of the site comes from the browser's cache
  // and takes nothing from the downloads the game waits for.
  function keepOffline() {
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch((error) => console.warn('[warning] no offline copy: ' + error));
    }
  }

  // The screen stays on while the game is shown (a phone dims it mid-level otherwise); the lock goes
  // when the tab hides and is asked for again when it shows. Returns the function that asks for it.
  function keepScreenOn() {
    let lock = null, asking = false, wanted = false;
    const ask = () => {
      wanted = true;
      if (!('wakeLock' in navigator) || document.hidden || lock || asking) return;
      asking = true;
      navigator.wakeLock.request('screen').then((sentinel) => {
        lock = sentinel;
        sentinel.addEventListener('release', () => { if (lock === sentinel) lock = null; });
        if (document.hidden) sentinel.release();
      }).catch(() => {}).finally(() => { asking = false; });  // refused: the screen dims as usual
    };
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) {
        if (wanted) ask();
      } else if (lock) {
        lock.release();
        lock = null;
      }
    });
    return ask;
  }

  // The loading bar follows every byte the first frame waits for: the wasm and the data file, each by
  // its share of the bytes that cross the network (the site build's brotli sizes). Never backwards.
  function loadingBar() {
    const parts = ['rulo_web.wasm', 'rulo_web.data'];
    const done = {};
    const weight = (name) => (siteFiles[name] ? siteFiles[name].sent : 1);
    const whole = parts.reduce((sum, name) => sum + weight(name), 0);
    return {
      set(name, fraction) {
        done[name] = Math.max(done[name] || 0, Math.min(1, fraction));
        const shown = parts.reduce((sum, part) => sum + weight(part) * (done[part] || 0), 0) / whole;
        progress.style.width = (100 * shown).toFixed(1) + '%';
      },
    };
  }

  // The wasm, compiled as it streams in (as emscripten would), its decoded bytes counted on the way.
  function instantiateCounted(imports, receive) {
    const name = 'rulo_web.wasm';
    const bytes = siteFiles[name] ? siteFiles[name].bytes : 0;
    const counted = fetch(locate(name), {credentials: 'same-origin'}).then((response) => {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      if (!response.body || !bytes) return response;
      const reader = response.body.getReader();
      let loaded = 0;
      const stream = new ReadableStream({
        async pull(controller) {
          const {done, value} = await reader.read();
          if (done) {
            bar.set(name, 1);
            controller.close();
            return;
          }
          loaded += value.length;
          bar.set(name, loaded / bytes);
          controller.enqueue(value);
        },
      });
      return new Response(stream, {headers: {'Content-Type': 'application/wasm'}});
    });
    WebAssembly.instantiateStreaming(counted, imports)
      .then((result) => receive(result.instance, result.module))
      .catch((error) => {
        console.error('[error] the game could not be loaded: ' + error);
        message.textContent = 'The game could not be loaded. Check the connection and reload.';
      });
    return {};  // the exports come later, through receive
  }

  // A lost WebGL context (a GPU reset, memory short, a phone's tab in the background) is waited out
  // with a notice; once the browser restores it, the game makes its GPU resources again and goes on.
  function followContextLoss() {
    const lost = document.getElementById('context-lost');
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();  // without it the browser never restores the context
      lost.hidden = false;
      if (ready) Module._rulo_web_set_context_lost(1);
    });
    canvas.addEventListener('webglcontextrestored', () => {
      lost.hidden = true;
      if (ready) Module._rulo_web_set_context_lost(0);
    });
  }

  const script = document.createElement('script');
  script.src = locate('rulo_web.js');
  script.onerror = () => { message.textContent = 'The game could not be loaded. Check the connection and reload.'; };
  document.body.appendChild(script);
})();
