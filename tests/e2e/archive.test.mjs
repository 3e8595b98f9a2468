// The archive browser seen from a page in Chromium: an archive generated here is listed,
// its entries extracted and its sprite rendered through the real commands, and every raw
// answer is decoded inside the page the way the front end does.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openAppPage, startServer } from "./harness.mjs";

let server;
let browser;
let page;
let folder;
let archivePath;

// ---- fixtures built here -------------------------------------------------------------

const PALETTE_START_V4 = 129;

// Palette entry k is stored as (blue, green, red, unused) = (k, 255 - k, k >> 1, 0).
const paletteRgb = (k) => [k >> 1, 255 - k, k];

// Row-encoded frame: per row one length byte, then tokens (skip << 4 | count) and literals.
function encodeRows(pixels, width, height) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = [];
    let x = 0;
    while (x < width) {
      let skip = 0;
      while (x < width && pixels[y * width + x] === 0 && skip < 15) x++, skip++;
      const literals = [];
      while (x < width && pixels[y * width + x] !== 0 && literals.length < 15) literals.push(pixels[y * width + x++]);
      row.push((skip << 4) | literals.length, ...literals);
    }
    rows.push(row);
  }
  return [...rows.map((r) => r.length), ...rows.flat()];
}

// A version 4 sprite with a light band of 3 and a shadow band of 2.
function makeSprite(frames) {
  const header = Buffer.alloc(PALETTE_START_V4);
  header.writeUInt16LE(4, 0);
  header.writeUInt16LE(frames.length, 2);
  header.writeUInt16LE(120, 4);
  header.writeUInt16LE(4, 6);
  header.writeUInt16LE(3, 8);
  header.writeUInt16LE(1, 10);
  header.writeUInt16LE(frames.length, 12);
  header.writeUInt16LE(3, 14); // light count
  header.writeUInt16LE(2, 16); // shadow count
  const palette = Buffer.alloc(1024);
  for (let k = 0; k < 256; k++) palette.set([k, 255 - k, k >> 1, 0], k * 4);
  const datas = frames.map((f) => Buffer.from(encodeRows(f.pixels, Math.abs(f.width), Math.abs(f.height))));
  const records = Buffer.alloc(12 * frames.length);
  let offset = 0;
  frames.forEach((f, i) => {
    records.writeInt16LE(f.x, i * 12);
    records.writeInt16LE(f.y, i * 12 + 2);
    records.writeInt16LE(f.width, i * 12 + 4);
    records.writeInt16LE(f.height, i * 12 + 6);
    records.writeUInt32LE(offset, i * 12 + 8);
    offset += datas[i].length;
  });
  return Buffer.concat([header, palette, records, ...datas]);
}

function makeBlo(items) {
  const head = Buffer.alloc(8 + 40 * items.length);
  head.writeUInt32LE(2, 0);
  head.writeUInt32LE(items.length, 4);
  let offset = head.length;
  items.forEach(([name, data], i) => {
    head.write(name, 8 + i * 40, "utf8");
    head.writeUInt32LE(offset, 8 + i * 40 + 32);
    head.writeUInt32LE(data.length, 8 + i * 40 + 36);
    offset += data.length;
  });
  return Buffer.concat([head, ...items.map(([, data]) => data)]);
}

const frameA = { x: 3, y: -4, width: 4, height: 3, pixels: [0, 5, 6, 7, 251, 252, 253, 0, 254, 255, 1, 9] };
const frameB = { x: 0, y: 0, width: -2, height: 2, pixels: [10, 0, 0, 11] }; // stored mirrored
const sprite = makeSprite([frameA, frameB]);
const sound = Buffer.from("RIFF....WAVEfmt data");
const items = [
  ["hero.zpk", sprite],
  ["Boom.WAV", sound],
  ["readme.txt", Buffer.alloc(0)],
];

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-archive-"));
  mkdirSync(join(folder, "data"));
  mkdirSync(join(folder, "archives", "sub"), { recursive: true });
  archivePath = join(folder, "archives", "main.blo");
  writeFileSync(archivePath, makeBlo(items));
  writeFileSync(join(folder, "archives", "sub", "other.LVB"), makeBlo([["x.zpk", Buffer.from([1, 2, 3])]]));
  writeFileSync(join(folder, "archives", "notes.blo.bak"), Buffer.alloc(8));
  server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
  page = await openAppPage(browser, server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// Calls a raw-answer command from the page and decodes the answer there.
async function rawInPage(command, args, decoderName) {
  return page.evaluate(
    async ({ command, args, token, decoderName }) => {
      const decoders = {
        listing(view, bytes) {
          const text = new TextDecoder();
          let at = 0;
          const u16 = () => ((at += 2), view.getUint16(at - 2, true));
          const u32 = () => ((at += 4), view.getUint32(at - 4, true));
          const str = (n) => ((at += n), text.decode(bytes.subarray(at - n, at)));
          const archives = [];
          for (let a = u32(); a > 0; a--) {
            const path = str(u16());
            const version = u32();
            const entries = [];
            for (let e = u32(); e > 0; e--) {
              const name = str(u16());
              entries.push({ name, offset: u32(), size: u32(), kind: bytes[at++] });
            }
            archives.push({ path, version, entries });
          }
          return { archives, consumed: at, length: bytes.length };
        },
        batch(view, bytes) {
          let at = 4;
          const results = [];
          for (let n = view.getUint32(0, true); n > 0; n--) {
            const index = view.getUint32(at, true);
            const word = view.getUint32(at + 4, true);
            const length = word & 0x7fffffff;
            const payload = bytes.subarray(at + 8, at + 8 + length);
            at += 8 + length;
            results.push(
              word & 0x80000000
                ? { index, error: new TextDecoder().decode(payload) }
                : { index, bytes: Array.from(payload) },
            );
          }
          return { results, consumed: at, length: bytes.length };
        },
        frames(view, bytes) {
          const j = view.getUint32(0, true);
          const directory = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + j)));
          const blob = bytes.subarray(4 + j);
          return directory.map((d) =>
            d.ok
              ? {
                  i: d.i,
                  header: d.header,
                  palette: d.pal ? Array.from(blob.subarray(d.pal[0], d.pal[0] + d.pal[1])) : null,
                  frames: d.frames.map((f) => ({ ...f, pixels: Array.from(blob.subarray(f.o, f.o + f.s)) })),
                }
              : { i: d.i, error: d.error },
          );
        },
      };
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
        body: JSON.stringify(args),
      });
      const type = response.headers.get("Content-Type") ?? "";
      if (!type.startsWith("application/octet-stream")) return { status: response.status, type, body: await response.text() };
      const buffer = await response.arrayBuffer();
      const bytes = new Uint8Array(buffer);
      return { status: response.status, decoded: decoders[decoderName](new DataView(buffer), bytes) };
    },
    { command, args, token: server.token, decoderName },
  );
}

// ---- tests ---------------------------------------------------------------------------

test("scan_blo_directory finds the archives by extension in every subfolder", async () => {
  const answer = await invokeInPage(page, server, "scan_blo_directory", { path: join(folder, "archives") });
  assert.equal(answer.status, 200);
  const names = answer.value.files.map((f) => f.name).sort();
  assert.deepEqual(names, ["main.blo", "other.LVB"]);
  assert.equal(answer.value.total_count, 2);
  const main = answer.value.files.find((f) => f.name === "main.blo");
  assert.deepEqual(main, { name: "main.blo", path: archivePath, size: makeBlo(items).length, entry_count: 3, version: 2 });
});

test("read_all_blo_contents_binary lists the archive; the page decodes the raw listing", async () => {
  const answer = await rawInPage(
    "read_all_blo_contents_binary",
    { bloPaths: [join(folder, "missing.blo"), archivePath] },
    "listing",
  );
  assert.equal(answer.status, 200);
  assert.equal(answer.decoded.consumed, answer.decoded.length);
  let offset = 8 + 40 * items.length;
  const expected = items.map(([name, data]) => {
    const entry = { name, offset, size: data.length, kind: name.endsWith(".zpk") ? 0 : name === "Boom.WAV" ? 1 : 2 };
    offset += data.length;
    return entry;
  });
  assert.deepEqual(answer.decoded.archives, [{ path: archivePath, version: 2, entries: expected }]);

  const json = await invokeInPage(page, server, "read_blo_contents", { bloPath: archivePath });
  assert.deepEqual(
    json.value.entries.map((e) => e.file_type),
    ["zpk", "wav", "unknown"],
  );
});

test("entries extract as raw bytes, singly and in a batch ordered by index with error records", async () => {
  const single = await invokeInPage(page, server, "extract_blo_entry_binary", { bloPath: archivePath, entryName: "boom.wav" });
  assert.deepEqual(single.bytes, Array.from(sound));

  const batch = await rawInPage(
    "extract_blo_entries_batch_binary",
    {
      requests: [
        { blo_path: archivePath, entry_name: "HERO.ZPK", index: 2 },
        [archivePath, "ghost.zpk", 0],
        { blo_path: archivePath, entry_name: "readme.txt", index: 1 },
      ],
    },
    "batch",
  );
  assert.equal(batch.status, 200);
  assert.equal(batch.decoded.consumed, batch.decoded.length);
  assert.deepEqual(batch.decoded.results, [
    { index: 0, error: "Entry 'ghost.zpk' not found" },
    { index: 1, bytes: [] },
    { index: 2, bytes: Array.from(sprite) },
  ]);

  const base64 = await invokeInPage(page, server, "extract_blo_entry", { bloPath: archivePath, entryName: "hero.zpk" });
  assert.equal(base64.value, sprite.toString("base64"));
  const missing = await invokeInPage(page, server, "extract_blo_entry", { bloPath: archivePath, entryName: "nope" });
  assert.deepEqual(missing, { status: 400, error: "Entry 'nope' not found in BLO file" });
});

test("render_zpk_frames_batch_binary answers palette-index frames the page takes from the blob", async () => {
  const answer = await rawInPage(
    "render_zpk_frames_batch_binary",
    {
      requests: [
        { blo_path: archivePath, entry_name: "hero.zpk", index: 7, frame_indices: [] },
        { blo_path: archivePath, entry_name: "missing.zpk", index: 8, frame_indices: [] },
        [archivePath, "hero.zpk", 9, [1]],
      ],
    },
    "frames",
  );
  assert.equal(answer.status, 200);
  const [first, failed, third] = answer.decoded;
  assert.equal(first.i, 7);
  assert.equal(first.header.light_count, 3);
  assert.equal(first.header.shadow_count, 2);
  assert.equal(first.palette.length, 1024);
  assert.deepEqual(first.palette.slice(4 * 9, 4 * 9 + 4), [9, 246, 4, 0]);
  assert.deepEqual(
    first.frames.map(({ w, h, x, y, pixels }) => ({ w, h, x, y, pixels })),
    [
      { w: 4, h: 3, x: 3, y: -4, pixels: frameA.pixels },
      { w: 2, h: 2, x: 0, y: 0, pixels: [0, 10, 11, 0] }, // un-mirrored
    ],
  );
  assert.deepEqual(failed, { i: 8, error: `Entry 'missing.zpk' not found in '${archivePath}'` });
  assert.deepEqual(third.frames[0].pixels, [0, 10, 11, 0]);

  const empty = await invokeInPage(page, server, "render_zpk_frames_batch_binary", { requests: [] });
  assert.deepEqual(empty.bytes, [2, 0, 0, 0, 0x5b, 0x5d]);
});

test("render_zpk_rgba_batch answers light-coloured RGBA frames the page compares pixel by pixel", async () => {
  const factor = 0.85;
  const answer = await rawInPage(
    "render_zpk_rgba_batch",
    {
      requests: [{ blo_path: archivePath, entry_name: "hero.zpk", index: 1, frame_indices: [0], light_permutation: 24 }],
      params: { light_alpha_scale: factor, bake_alpha: 1, glow_boost: 0 },
    },
    "frames",
  );
  assert.equal(answer.status, 200);
  const [result] = answer.decoded;
  assert.equal(result.palette, null);
  const { w, h, s, pixels } = result.frames[0];
  assert.deepEqual([w, h, s], [4, 3, 48]);
  // Shadow band 254..255 transparent, light band 251..253 red with the alpha ramp, index 0
  // transparent, index 1 at factor * 192 (the sprite has a light band), others opaque.
  const expected = frameA.pixels.flatMap((m) => {
    if (m === 0 || m >= 254) return [0, 0, 0, 0];
    if (m >= 251) return [255, 0, 0, Math.round(((m - 251 + 1) * 4 + 64) * factor)];
    if (m === 1) return [...paletteRgb(1), Math.round(factor * 192)];
    return [...paletteRgb(m), 255];
  });
  assert.deepEqual(pixels, expected);

  const refused = await invokeInPage(page, server, "render_zpk_rgba_batch", {
    requests: [],
    params: { light_alpha_scale: 1, bake_alpha: 1 },
  });
  assert.equal(refused.status, 400);
  assert.match(refused.error, /glow_boost/);
});

test("thumbnails come back as PNG data URLs the page can draw", async () => {
  const answer = await invokeInPage(page, server, "extract_zpk_thumbnails_batch", {
    requests: [
      { request_id: "a", blo_path: archivePath, entry_name: "hero.zpk", frame_index: 0 },
      { request_id: "b", blo_path: join(folder, "gone.blo"), entry_name: "hero.zpk", frame_index: 0 },
    ],
    maxSize: 2,
  });
  assert.equal(answer.status, 200);
  const [a, b] = answer.value;
  assert.equal(a.success, true);
  assert.deepEqual([a.width, a.height, a.frame_count], [4, 3, 2]);
  assert.equal(b.error, `BLO file does not exist: ${join(folder, "gone.blo")}`);
  const size = await page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    return [image.naturalWidth, image.naturalHeight];
  }, a.data_url);
  assert.deepEqual(size, [2, 1]);
});

test("extraction fills the entry cache that the set-up hook prepared", async () => {
  await invokeInPage(page, server, "extract_blo_entry", { bloPath: archivePath, entryName: "Boom.WAV" });
  const stats = await invokeInPage(page, server, "get_zpk_cache_stats");
  assert.equal(stats.status, 200);
  assert.ok(stats.value[0] >= 1, `cache records: ${JSON.stringify(stats.value)}`);
  assert.deepEqual(await invokeInPage(page, server, "flush_zpk_cache"), { status: 200, value: null });
});

test("file times, categories, exports and the table commands answer their JSON shapes", async () => {
  const missing = join(folder, "missing.blo");
  const times = await invokeInPage(page, server, "get_blo_mtimes", { bloPaths: [archivePath, missing] });
  assert.equal(times.value.length, 2);
  assert.equal(times.value[0][0], archivePath);
  assert.equal(typeof times.value[0][1], "number");
  assert.deepEqual(times.value[1], [missing, null]);

  const categories = await invokeInPage(page, server, "get_blo_categories_batch", { bloPaths: [missing] });
  assert.deepEqual(categories.value, [{ blo_path: missing, mtime: null, categories: [] }]);

  const out = join(folder, "exported");
  const bulk = await invokeInPage(page, server, "export_blo_entries_bulk", {
    bloPath: archivePath,
    entries: ["hero.zpk", "../escape.zpk", "ghost.zpk", "boom.wav"],
    outputDir: out,
  });
  assert.deepEqual(bulk.value, ["hero.zpk", "boom.wav"]);

  assert.deepEqual(await invokeInPage(page, server, "clear_blo_cache"), { status: 200, value: null });
  const refused = await invokeInPage(page, server, "extract_zpk_thumbnail", {
    bloPath: archivePath,
    entryName: "hero.zpk",
    frameIndex: -1,
    maxSize: 8,
  });
  assert.equal(refused.status, 400);
});
