// Archives of real sprites for the content-library suite and its benchmark. Pictures are
// drawn here, saved as PNG and turned into sprites by the program's own image and sprite
// commands; larger archives are packed here from those sprites, beside a generated sound.

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { invokeInPage } from "./harness.mjs";

// A w x h RGBA picture: a coloured disc on a transparent ground, moved by `shift` pixels.
export function discPicture(w, h, colour, shift = 0, frames = 1) {
  const pixels = new Array(w * h * 4).fill(0);
  const fw = w / frames;
  for (let f = 0; f < frames; f++) {
    const cx = f * fw + fw / 2 + ((shift + f * 2) % 4) - 2;
    const cy = h / 2;
    const r = Math.min(fw, h) / 2 - 2;
    for (let y = 0; y < h; y++) {
      for (let x = f * fw; x < (f + 1) * fw; x++) {
        const d = Math.hypot(x - cx, y - cy);
        if (d > r) continue;
        const i = (y * w + x) * 4;
        const shade = 1 - (d / r) * 0.5;
        pixels[i] = Math.round(colour[0] * shade);
        pixels[i + 1] = Math.round(colour[1] * shade);
        pixels[i + 2] = Math.round(colour[2] * shade);
        pixels[i + 3] = 255;
      }
    }
  }
  return pixels;
}

async function call(page, server, command, args) {
  const answer = await invokeInPage(page, server, command, args);
  if (answer.status !== 200) throw new Error(`${command} failed: ${JSON.stringify(answer.error)}`);
  return answer;
}

export async function savePng(page, server, path, w, h, pixels) {
  await call(page, server, "save_image_data", { imageData: pixels, width: w, height: h, outputPath: path });
}

// Turns a picture into a sprite entry (named after the picture) of `bloPath`.
export async function addSprite(page, server, { folder, name, bloPath, w, h, pixels, frameWidth = w, columns = 1, category = "e2e" }) {
  const png = join(folder, `${name}.png`);
  const bmp = join(folder, `${name}.bmp`);
  await savePng(page, server, png, w, h, pixels);
  await call(page, server, "convert_png_to_bmp", {
    inputPath: png,
    outputPath: bmp,
    options: {
      max_colors: 256, enable_dithering: false, preserve_transparency: true, clean_isolated_transparency: false,
      transparency_buffer: 0, target_width: w, target_height: h, preserve_seamless: true,
    },
  });
  await call(page, server, "convert_bmp_to_zpk", {
    inputPath: bmp, outputPath: bloPath, frameWidth, frameHeight: h, rows: 1, columns, animationTime: 120,
    ySortAdjust: 0, category, description: name, noCompression: false,
  });
}

export async function entryBytes(page, server, bloPath, entryName) {
  const answer = await call(page, server, "extract_blo_entry_binary", { bloPath, entryName });
  return Uint8Array.from(answer.bytes);
}

// A mono 8-bit sound of `seconds` at 8 kHz.
export function toneWav(seconds = 0.5, rate = 8000) {
  const n = Math.round(seconds * rate);
  const out = Buffer.alloc(44 + n);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + n, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate, 28);
  out.writeUInt16LE(1, 32);
  out.writeUInt16LE(8, 34);
  out.write("data", 36);
  out.writeUInt32LE(n, 40);
  for (let i = 0; i < n; i++) out[44 + i] = 128 + Math.round(100 * Math.sin((i / rate) * 2 * Math.PI * 440) * (1 - i / n));
  return out;
}

// Packs entries into a version-2 archive: header, 40-byte records, then the data.
export function writeBlo(path, entries) {
  const header = 8 + entries.length * 40;
  const total = header + entries.reduce((s, e) => s + e.data.length, 0);
  const out = Buffer.alloc(total);
  out.writeUInt32LE(2, 0);
  out.writeUInt32LE(entries.length, 4);
  let offset = header;
  entries.forEach((e, i) => {
    const at = 8 + i * 40;
    out.write(e.name.slice(0, 31), at, "utf8");
    out.writeUInt32LE(offset, at + 32);
    out.writeUInt32LE(e.data.length, at + 36);
    Buffer.from(e.data).copy(out, offset);
    offset += e.data.length;
  });
  writeFileSync(path, out);
}
