// Runs inside the game's module before main(): mounts IndexedDB at /data and loads the saved files
// into it. Where the browser refuses storage, the game plays from memory (/memory) and says so.
Module.rulo = Module.rulo || {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var rulo = Module.rulo;
  rulo.storageAvailable = false;
  rulo.saves = 0;
  FS.mkdir('/data');
  FS.mkdir('/memory');
  // The picture worker's copy makes levels in its own memory and never touches the saved files.
  if (rulo.pictureWorker) return;
  var haveIndexedDb = false;
  try { haveIndexedDb = typeof indexedDB !== 'undefined' && indexedDB !== null; } catch (e) { haveIndexedDb = false; }
  if (!haveIndexedDb) return;
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('rulo-storage');
  try {
    FS.syncfs(true, function (error) {
      rulo.storageAvailable = !error;
      if (error) console.warn('[warning] the saved progress cannot be read: ' + error);
      removeRunDependency('rulo-storage');
    });
  } catch (e) {
    console.warn('[warning] the browser refuses storage: ' + e);
    removeRunDependency('rulo-storage');
  }

  // One copy to IndexedDB at a time; a request during a copy makes one more copy after it.
  var copying = false, again = false;
  rulo.saving = function () { return copying || again; };
  rulo.requestSync = function () {
    if (!rulo.storageAvailable) return;
    if (copying) { again = true; return; }
    copying = true;
    FS.syncfs(false, function (error) {
      copying = false;
      if (error) console.warn('[warning] the progress could not be saved: ' + error);
      else rulo.saves++;
      if (again) { again = false; rulo.requestSync(); }
    });
  };
});
