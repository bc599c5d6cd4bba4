// Runs inside the game's module: after the first frame, fetches the packs of later files listed in
// /content/late.json (the later levels' pictures, the sounds, the music) one at a time, in the index's
// order but for those the game asks for first (a level about to start, the music turned on), writes
// their files under /content and tells the game, which checks each one as it takes it in.
Module.rulo = Module.rulo || {};
(function () {
  var rulo = Module.rulo;
  var queue = null;     // pack names still to fetch, the next first
  var index = {};       // name: its files
  var arrived = [];     // in the order they came, for tests
  var wanted = [];      // asked for before the index was read
  var running = false;
  var whenAllIn = null;

  // A path of the index stays inside /content: letters, digits, '_', '-', '.', no '..'.
  function safePath(path) {
    return typeof path === 'string' && /^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(path) &&
      path.split('/').indexOf('..') < 0;
  }

  function readIndex() {
    try {
      var packs = JSON.parse(FS.readFile('/content/late.json', {encoding: 'utf8'})).packs;
      queue = [];
      for (var i = 0; i < packs.length; i++) {
        index[packs[i].name] = packs[i].files;
        queue.push(packs[i].name);
      }
    } catch (e) {
      queue = [];  // every file came in the data file
    }
    for (var w = 0; w < wanted.length; w++) rulo.wantPack(wanted[w]);
    wanted = [];
  }

  rulo.wantPack = function (name) {
    if (queue === null) { wanted.push(name); return; }
    var at = queue.indexOf(name);
    if (at > 0) queue.unshift(queue.splice(at, 1)[0]);
  };

  // The whole pack is checked before any of it is written, so a bad one can be fetched again.
  function check(name, buffer) {
    var files = index[name];
    var total = files.reduce(function (sum, file) { return sum + file.bytes; }, 0);
    if (buffer.byteLength !== total) throw new Error(name + '.pack: ' + buffer.byteLength + ' bytes, expected ' + total);
    for (var i = 0; i < files.length; i++)
      if (!safePath(files[i].path)) throw new Error(name + '.pack: a file outside the content: ' + files[i].path);
  }

  function takeIn(name, buffer) {
    var files = index[name], offset = 0;
    for (var i = 0; i < files.length; i++) {
      var file = files[i];
      var slash = file.path.lastIndexOf('/');
      if (slash > 0) FS.createPath('/content', file.path.substring(0, slash), true, true);
      FS.writeFile('/content/' + file.path, new Uint8Array(buffer, offset, file.bytes));
      offset += file.bytes;
      ccall('rulo_web_file_arrived', null, ['string'], [file.path]);
    }
    arrived.push(name);
  }

  // One pack at a time, so the one needed next has the whole link; a failed fetch is tried again later.
  function next(delay) {
    if (!queue.length) {
      running = false;
      if (whenAllIn) whenAllIn();
      return;
    }
    var name = queue[0];
    var file = name + '.pack';
    fetch(Module.locateFile ? Module.locateFile(file) : file, {credentials: 'same-origin'})
      .then(function (response) {
        if (!response.ok) throw new Error(file + ': ' + response.status);
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        check(name, buffer);
        queue.splice(queue.indexOf(name), 1);
        takeIn(name, buffer);
        next(1000);
      })
      .catch(function (error) {
        if (delay === 1000) console.warn('[warning] the game\'s later files wait for the network: ' + error);
        setTimeout(function () { next(Math.min(delay * 2, 30000)); }, delay);
      });
  }

  // Called at the first frame; onAllIn once every pack is in.
  rulo.fetchLaterPacks = function (onAllIn) {
    whenAllIn = onAllIn;
    if (running) return;
    running = true;
    readIndex();
    next(1000);
  };

  // For tests: the packs in the order they came, and those still to come.
  rulo.laterPacks = function () {
    return {arrived: arrived.slice(), pending: queue ? queue.slice() : null};
  };
})();
