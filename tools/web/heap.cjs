// Preloaded into the headless game compiled to wasm (node -r tools/web/heap.cjs build/web/rulo.js ...):
// prints, when the game exits, how far its wasm memory grew. Memory only grows, so this is the run's
// peak, as VmHWM is natively. tools/web/measure.sh runs it.
'use strict';
const fs = require('node:fs');
// The game's C library closes the process's standard streams as it exits: write to a copy.
const out = fs.openSync('/dev/stderr', 'a');
const memories = [];
const Instance = WebAssembly.Instance;
WebAssembly.Instance = function (module, imports) {
  const instance = new Instance(module, imports);
  // An optimised build shortens its exports' names: the memory is found by its kind.
  memories.push(...Object.values(instance.exports).filter((e) => e instanceof WebAssembly.Memory));
  return instance;
};
process.on('exit', () => {
  for (const memory of memories)
    fs.writeSync(out, `wasm memory: ${(memory.buffer.byteLength / 1048576).toFixed(1)} MiB\n`);
});
