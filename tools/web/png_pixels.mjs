// The pixels of a PNG file as 8-bit RGBA, decoded as the game's own decoder reads it (colour
// types 0, 2, 3, 4 and 6, palette transparency, no interlacing; gamma and colour profiles ignored):
// what tools/web/recompress_pictures.mjs compares before it keeps a smaller file.
import {inflateSync} from 'node:zlib';

const channelsOf = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4};

function chunks(bytes, file) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (bytes.length < 8 || signature.some((b, i) => bytes[i] !== b)) throw new Error(`${file}: not a PNG file`);
  const list = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    if (at + 12 + length > bytes.length) throw new Error(`${file}: chunk at byte ${at} runs past the end`);
    list.push({type: bytes.toString('latin1', at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length)});
    at += 12 + length;
  }
  return list;
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row filters in place; returns the rows without their filter bytes.
function unfilter(data, height, stride, bpp, file) {
  const out = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = data[y * (stride + 1)];
    const src = y * (stride + 1) + 1, row = y * stride, up = row - stride;
    for (let x = 0; x < stride; ++x) {
      const raw = data[src + x];
      const a = x >= bpp ? out[row + x - bpp] : 0, b = y > 0 ? out[up + x] : 0, c = x >= bpp && y > 0 ? out[up + x - bpp] : 0;
      let v;
      switch (filter) {
        case 0: v = raw; break;
        case 1: v = raw + a; break;
        case 2: v = raw + b; break;
        case 3: v = raw + ((a + b) >> 1); break;
        case 4: v = raw + paeth(a, b, c); break;
        default: throw new Error(`${file}: row ${y} has filter ${filter}`);
      }
      out[row + x] = v & 255;
    }
  }
  return out;
}

export function decodePng(bytes, file = 'picture') {
  const list = chunks(bytes, file);
  const header = list.find((c) => c.type === 'IHDR');
  if (!header) throw new Error(`${file}: no IHDR chunk`);
  const width = header.data.readUInt32BE(0), height = header.data.readUInt32BE(4);
  const depth = header.data[8], type = header.data[9], interlace = header.data[12];
  const channels = channelsOf[type];
  if (!channels || interlace !== 0 || (depth !== 8 && !((type === 0 || type === 3) && [1, 2, 4].includes(depth))))
    throw new Error(`${file}: colour type ${type}, depth ${depth}, interlace ${interlace} is not read here`);
  const palette = list.find((c) => c.type === 'PLTE')?.data;
  const transparency = list.find((c) => c.type === 'tRNS')?.data;
  const data = inflateSync(Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const stride = Math.ceil((width * channels * depth) / 8);
  if (data.length < height * (stride + 1)) throw new Error(`${file}: the image data is short`);
  const rows = unfilter(data, height, stride, Math.max(1, (channels * depth) >> 3), file);
  const rgba = new Uint8Array(width * height * 4);
  const sample = (y, x) => {  // a gray or palette sample of `depth` bits
    const bit = x * depth;
    return (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4, i = y * stride + x * channels;
      if (type === 3) {
        const index = sample(y, x);
        rgba.set(palette.subarray(index * 3, index * 3 + 3), o);
        rgba[o + 3] = transparency && index < transparency.length ? transparency[index] : 255;
      } else if (type === 0) {
        const g = sample(y, x);
        const gray = Math.round((g * 255) / ((1 << depth) - 1));
        rgba.fill(gray, o, o + 3);
        rgba[o + 3] = transparency && transparency.readUInt16BE(0) === g ? 0 : 255;
      } else if (type === 4) {
        rgba.fill(rows[i], o, o + 3);
        rgba[o + 3] = rows[i + 1];
      } else if (type === 2) {
        rgba.set(rows.subarray(i, i + 3), o);
        const opaque = !transparency || [0, 1, 2].some((k) => transparency.readUInt16BE(k * 2) !== rows[i + k]);
        rgba[o + 3] = opaque ? 255 : 0;
      } else {
        rgba.set(rows.subarray(i, i + 4), o);
      }
    }
  return {width, height, rgba};
}

export function samePixels(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(Buffer.from(a.rgba), Buffer.from(b.rgba)) === 0;
}
