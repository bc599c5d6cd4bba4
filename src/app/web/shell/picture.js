// The page's picture control, beside the game and outside its screens: the player picks a picture (the phone's
// gallery or camera) and how many rolls, a worker makes it into a level (shell/picture_worker.js), and the game
// plays it next behind its loading curtain. Made levels stay in the data folder, which IndexedDB keeps: each can be
// played again or deleted from the list here. The picture never leaves the device.
'use strict';
(function () {
  const rollChoices = [['Easy', 4], ['Medium', 6], ['Hard', 8]];
  const style = document.createElement('style');
  style.textContent = `
    #picture-open { position: fixed; left: calc(10px + env(safe-area-inset-left, 0px));
      bottom: calc(10px + env(safe-area-inset-bottom, 0px)); width: 40px; height: 40px; border-radius: 20px;
      border: 0; background: #0d122699; padding: 9px; line-height: 0;
      cursor: pointer; touch-action: manipulation; }
    #picture-panel { position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%); width: min(86vw, 360px);
      max-height: 86vh; overflow-y: auto; box-sizing: border-box; padding: 16px; border-radius: 12px;
      background: #0d1226f0; font-size: 15px; touch-action: pan-y; }
    #picture-panel h2 { margin: 0 0 10px; font-size: 18px; }
    #picture-panel .row { display: flex; gap: 8px; margin: 8px 0; flex-wrap: wrap; align-items: center; }
    #picture-panel button, #picture-panel label.pick { border: 0; border-radius: 8px; padding: 8px 12px;
      background: #304c78; color: #fff; font: inherit; cursor: pointer; touch-action: manipulation; }
    #picture-panel label.pick { background: #f6d67a; color: #0d1226; font-weight: bold; }
    #picture-panel input[type=file] { display: none; }
    #picture-panel [aria-pressed=true] { outline: 2px solid #f6d67a; }
    #picture-panel :disabled, #picture-panel .busy label.pick { opacity: 0.5; pointer-events: none; }
    #picture-message { min-height: 1.4em; margin: 8px 0; line-height: 1.4; }
    #picture-levels { list-style: none; margin: 0; padding: 0; }
    #picture-levels li { display: flex; gap: 8px; align-items: center; margin: 6px 0; }
    #picture-levels img { width: 48px; height: 48px; object-fit: cover; border-radius: 6px; background: #fff2; }
    #picture-levels span { flex: 1; }`;
  document.head.appendChild(style);

  const open = element('button', {id: 'picture-open', title: 'Play your own picture', hidden: true});
  // A camera drawn in lines: no emoji font is needed.
  open.innerHTML = '<svg width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2" ' +
    'stroke-linejoin="round" aria-hidden="true"><path d="M3 7h4l2-3h6l2 3h4v13H3z"/><circle cx="12" cy="13" r="4"/></svg>';
  open.setAttribute('aria-label', 'Play your own picture');
  const panel = element('div', {id: 'picture-panel', hidden: true});
  panel.setAttribute('role', 'dialog');
  panel.append(element('h2', {}, 'Play your own picture'));
  const rollsRow = element('div', {className: 'row'});
  let rolls = rollChoices[1][1];
  const rollButtons = rollChoices.map(([label, count]) => {
    const button = element('button', {type: 'button'}, label);
    button.dataset.rolls = String(count);
    button.addEventListener('click', () => chooseRolls(count));
    rollsRow.append(button);
    return button;
  });
  const input = element('input', {type: 'file', accept: 'image/*', id: 'picture-file'});
  const pick = element('label', {className: 'pick', htmlFor: 'picture-file'}, 'Choose a picture or take a photo');
  const close = element('button', {type: 'button', id: 'picture-close'}, 'Close');
  const message = element('div', {id: 'picture-message'});
  message.setAttribute('role', 'status');
  const list = element('ul', {id: 'picture-levels'});
  panel.append(rollsRow, element('div', {className: 'row'}, pick, input), message,
    element('div', {}, 'Your levels (the newest 20 are kept):'), list, element('div', {className: 'row'}, close));
  document.body.append(open, panel);
  chooseRolls(rolls);

  // The site's names for the game's files, which the worker loads again for itself.
  const siteFiles = JSON.parse(document.getElementById('site-files').textContent);
  const game = () => window.Module;
  const call = (name, returns, types, args) => game().ccall(name, returns, types, args);

  // The control appears with the game's first frame, once the game can take a level.
  new MutationObserver(() => { open.hidden = !document.getElementById('loading').hidden; })
    .observe(document.getElementById('loading'), {attributes: true, attributeFilter: ['hidden']});

  open.addEventListener('click', () => {
    panel.hidden = false;
    showLevels();
  });
  close.addEventListener('click', () => { panel.hidden = true; });
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.value = '';  // the same picture picked again is a new choice
    if (file) makeLevel(file);
  });

  function element(tag, properties, ...children) {
    const node = Object.assign(document.createElement(tag), properties);
    node.append(...children);
    return node;
  }

  function chooseRolls(count) {
    rolls = count;
    for (const button of rollButtons) button.setAttribute('aria-pressed', String(Number(button.dataset.rolls) === count));
  }

  function say(text) {
    message.textContent = text;
  }

  function busy(on) {
    panel.classList.toggle('busy', on);
    for (const button of panel.querySelectorAll('button')) button.disabled = on;
  }

  let making = null;
  // One picture at a time: the worker makes it, the page keeps its files and the game plays it.
  function makeLevel(file) {
    if (making) return making;
    busy(true);
    say('Making a level of your picture\u2026');
    const name = file.name || 'the picture';
    const worker = new Worker(siteFiles['picture_worker.js'].name);
    const number = call('rulo_web_next_made_level_number', 'number', [], []);
    making = new Promise((resolve) => {
      const finish = (result) => {
        worker.terminate();
        making = null;
        busy(false);
        resolve(result);
      };
      worker.onmessage = ({data}) => {
        if (data.log) {
          console.log(data.log);
          return;
        }
        if (!data.ok) {
          say(data.error);
          console.warn('[warning] ' + data.error);
          finish(data);
          return;
        }
        keep(data);
        const played = call('rulo_web_play_made_level', 'number', ['string'], [data.level]);
        console.log('[info] picture level made in ' + Math.round(data.ms.whole) + ' ms: ' + data.level);
        say(played === 1 ? 'Your level is ready.' : played === 0
          ? 'Your level is ready: it is played as the next level.' : 'Your level could not be kept.');
        showLevels();
        if (played === 1) panel.hidden = true;
        finish({...data, played});
      };
      worker.onerror = (event) => {
        event.preventDefault();
        say(name + ': no level could be made of it (' + (event.message || 'the maker failed') + ')');
        finish({ok: false});
      };
      worker.postMessage({file, name, rolls, number, files: siteFiles});
    });
    return making;
  }

  // The made level's files, into the data folder's made levels (laid out as content).
  function keep(made) {
    const FS = game().FS;
    const folder = call('rulo_web_made_levels_folder', 'string', [], []);
    for (const {path, data} of made.files) {
      const parts = path.split('/');
      let dir = folder;
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile(folder + '/' + path, data);
    }
  }

  const shown = [];
  function showLevels() {
    for (const url of shown.splice(0)) URL.revokeObjectURL(url);
    list.replaceChildren();
    const FS = game().FS;
    const folder = call('rulo_web_made_levels_folder', 'string', [], []);
    const levels = JSON.parse(call('rulo_web_made_levels', 'string', [], []));
    levels.forEach(({level, picture}) => {
      const image = element('img', {alt: ''});
      try {
        const url = URL.createObjectURL(new Blob([FS.readFile(folder + '/' + picture)], {type: 'image/png'}));
        shown.push(url);
        image.src = url;
      } catch (e) { /* a level without its picture still plays from its strips */ }
      const play = element('button', {type: 'button'}, 'Play');
      play.addEventListener('click', () => {
        const played = call('rulo_web_play_made_level', 'number', ['string'], [level]);
        if (played === 1) panel.hidden = true;
        else say(played === 0 ? 'It is played as the next level.' : 'That level is gone.');
        showLevels();
      });
      const remove = element('button', {type: 'button'}, 'Delete');
      remove.addEventListener('click', () => {
        const removed = call('rulo_web_remove_made_level', 'number', ['string'], [level]);
        say(removed === 1 ? 'Deleted.' : removed === -1 ? 'That level is being played: delete it once you leave it.'
          : 'That level is gone.');
        showLevels();
      });
      const number = Number((/(\d+)\.json$/.exec(level) || [0, 0])[1]);
      const item = element('li', {}, image, element('span', {}, 'Picture ' + number), play, remove);
      item.dataset.level = level;
      list.append(item);
    });
    if (!levels.length) list.append(element('li', {}, 'None yet.'));
  }

  // For the browser tests and measurements: a picture made into a level as a pick would.
  window.ruloPicture = {make: makeLevel, chooseRolls, showLevels};
})();
