// Levels, object files and archives for the level converter and megamap suites, written by the
// front end's own format modules (bundled once per suite).

import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));

/** The front end's level, sprite and object-file modules, bundled into `dir`. */
export async function formatModules(dir) {
  const { build } = createRequire(join(webRoot, "package.json"))("rolldown");
  const entry = join(dir, "formats-entry.ts");
  writeFileSync(entry, ["lvl", "zpk", "lio"].map((m) => `export * from ${JSON.stringify(join(webRoot, `src/formats/${m}`))};`).join("\n"));
  const file = join(dir, "formats.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  return import(pathToFileURL(file).href);
}

/** A blank version-6 level record of `width` × `height` tiles. */
export function blankLevel(formats, width, height) {
  const physicsLow = new Array(32).fill(0);
  const physicsHigh = new Array(32).fill(0);
  formats.LVLParser.setDefaultPhysics(physicsLow, physicsHigh);
  return {
    version: 6, width, height, offsetX: 0, offsetY: 0, physicsLow, physicsHigh,
    minimapPalette: new Array(512).fill(0), terrainIds: new Array(128).fill(0),
    lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles: Array.from({ length: width * height }, () => ({ bitsA: 0, bitsB: 0, bitsC: 0 })),
    entities: [], objects: [], floors: [{ fileName: "f_default.blo", id: "default.zpk" }],
    _paletteImported: false, _paletteGenerated: false,
  };
}

/** An archive of solid square sprites, each [name, side, rgb]. */
export function writeSolidArchive(formats, path, sprites) {
  const { ZPKParser, BLOParser, defaultZpkHeader } = formats;
  const blobs = sprites.map(([, side, rgb]) => {
    const palette = new Uint32Array(256);
    palette[1] = rgb;
    return ZPKParser.serialize({
      version: 5,
      header: { ...defaultZpkHeader(), width: side, height: side, rowCount: 1, columnCount: 1, frameCount: 1 },
      palette,
      userData: new Uint8Array(),
      frames: [{ x: 0, y: 0, width: side, height: side, pixels: new Uint8Array(side * side).fill(1) }],
    });
  });
  const directory = (offsets) => BLOParser.serialize({ version: 2, entries: sprites.map(([name], i) => ({ name, offset: offsets[i], size: blobs[i].length })) });
  const offsets = [];
  let at = directory(sprites.map(() => 0)).length;
  for (const blob of blobs) {
    offsets.push(at);
    at += blob.length;
  }
  writeFileSync(path, Buffer.concat([directory(offsets), ...blobs]));
}
