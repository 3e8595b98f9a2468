// Zone files for the playground suites.

import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));

/** A 48 x 32 level with a wall border, written by the front end's own LVL writer. */
export async function writeLevel(dir, name) {
  const { build } = createRequire(join(webRoot, "package.json"))("rolldown");
  const entry = join(dir, "entry.ts");
  writeFileSync(entry, `export * from ${JSON.stringify(join(webRoot, "src/formats/lvl"))};`);
  const file = join(dir, "lvl.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const { LVLParser } = await import(pathToFileURL(file).href);
  const width = 48;
  const height = 32;
  const tiles = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const wall = x === 0 || y === 0 || x === width - 1 || y === height - 1;
      tiles.push({ bitsA: 0, bitsB: 0, bitsC: wall ? 30 : 0 });
    }
  }
  const level = {
    version: 6, width, height, offsetX: 0, offsetY: 0,
    physicsLow: new Array(32).fill(0), physicsHigh: new Array(32).fill(1024), minimapPalette: new Array(256).fill(0),
    terrainIds: new Array(16).fill(0), lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles, entities: [], objects: [], floors: [{ fileName: "f_default.blo", id: "default.zpk" }],
    _paletteImported: false, _paletteGenerated: false,
  };
  writeFileSync(join(dir, name), LVLParser.serialize(level));
}
