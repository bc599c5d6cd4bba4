// Makes a player's picture into a level away from the page's game: the browser decodes the picture and scales
// it to the board's size, then the game's own module, run here on memory of its own and never started, makes
// the level and proves it (the content check, then a whole game played by autoplay's finger taps). The level's
// files go back to the page; the page ends this worker after each picture, and its memory with it.
'use strict';

// Browsers name their own decode failures vaguely: the first bytes tell a damaged picture from data that is none.
const signatures = [
  [0xff, 0xd8, 0xff],                    // JPEG
  [0x89, 0x50, 0x4e, 0x47],              // PNG
  [0x47, 0x49, 0x46, 0x38],              // GIF
  [0x42, 0x4d],                          // BMP
];
async function looksLikeAPicture(file) {
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  const text = String.fromCharCode(...head);
  if (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') return true;
  if (text.slice(4, 8) === 'ftyp') return true;  // HEIC, AVIF
  return signatures.some((signature) => signature.every((byte, i) => head[i] === byte));
}

class Refusal extends Error {}

const mostBytes = 64 * 1024 * 1024;  // as the desktop's maker: no camera makes a picture file past this

async function decode(file, name) {
  if (file.size > mostBytes) {
    throw new Refusal(name + ': expected a picture file of at most 64 MiB, found a larger file');
  }
  try {
    return await createImageBitmap(file);
  } catch (error) {
    throw new Refusal(await looksLikeAPicture(file)
      ? name + ': expected a picture, found a damaged one'
      : name + ': expected a picture this browser reads (JPEG, PNG, WebP, HEIC where it reads them), found data that is none of these');
  }
}

// The game's module by the site's names for its files; resolves once its content is loaded.
function startGame(files) {
  const locate = (name) => (files[name] ? files[name].name : name);
  return new Promise((resolve, reject) => {
    self.Module = {
      noInitialRun: true,
      rulo: {pictureWorker: true},
      locateFile: locate,
      print: () => {},
      printErr: (line) => postMessage({log: line}),
      onRuntimeInitialized: () => resolve(self.Module),
      onAbort: (what) => reject(new Error('the maker stopped: ' + what)),
    };
    importScripts(locate('rulo_web.js'));
  });
}

// The pixels at the size the maker fits the picture to, top row first. The browser's own resize is the fast one
// (a tenth of a 2D canvas's high-quality draw from a 12-megapixel photo); the canvas's draw where it has none.
async function pixelsAtBoardSize(bitmap, module) {
  const size = module._rulo_picture_fitted_size(bitmap.width, bitmap.height);
  const width = size >>> 16, height = size & 0xffff;
  let scaled = null;
  try {
    scaled = await createImageBitmap(bitmap, {resizeWidth: width, resizeHeight: height, resizeQuality: 'high'});
  } catch (e) { /* drawn to size below */ }
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(scaled || bitmap, 0, 0, width, height);
  if (scaled) scaled.close();
  return {width, height, rgba: context.getImageData(0, 0, width, height).data};
}

// Every file under a folder of the module's file system, its own hidden ones (a journal) left out.
function filesUnder(FS, folder, prefix = '') {
  const out = [];
  for (const entry of FS.readdir(folder)) {
    if (entry.startsWith('.')) continue;
    const path = folder + '/' + entry;
    if (FS.isDir(FS.stat(path).mode)) out.push(...filesUnder(FS, path, prefix + entry + '/'));
    else out.push({path: prefix + entry, data: FS.readFile(path)});
  }
  return out;
}

self.onmessage = async ({data}) => {
  const {file, name, rolls, number, files} = data;
  const started = performance.now();
  try {
    const [bitmap, module] = await Promise.all([decode(file, name), startGame(files)]);
    const ready = performance.now();
    const picture = await pixelsAtBoardSize(bitmap, module);
    const originalWidth = bitmap.width, originalHeight = bitmap.height;
    bitmap.close();
    const address = module._rulo_picture_pixels(picture.rgba.length);
    module.HEAPU8.set(picture.rgba, address);
    const scaled = performance.now();
    const result = JSON.parse(module.ccall('rulo_picture_make', 'string',
      ['string', 'number', 'number', 'number', 'number', 'number', 'number', 'number'],
      [name, address, picture.width, picture.height, originalWidth, originalHeight, rolls, number]));
    const made = performance.now();
    if (!result.ok) throw new Refusal(result.error);
    const levelFiles = filesUnder(module.FS, result.folder);
    postMessage({ok: true, level: result.level, files: levelFiles,
      ms: {start: ready - started, scale: scaled - ready, make: made - scaled, whole: made - started},
      heap: module.HEAPU8.length},
    levelFiles.map((f) => f.data.buffer));
  } catch (error) {
    postMessage({ok: false, error: error instanceof Refusal ? error.message : name + ': no level could be made of it (' + error + ')'});
  }
};
