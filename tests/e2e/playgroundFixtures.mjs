// Zone files for the playground suites.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startServer } from "./harness.mjs";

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

/**
 * A zone folder holding the generated level and its .cfg, and a back end whose data folder
 * lies inside it; `stop` ends the back end and removes the folder.
 */
export async function startOfflineZone(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  await writeLevel(folder, "arena.lvl");
  const cfgPath = join(folder, "arena.cfg");
  writeFileSync(cfgPath, "LvlFile=arena.lvl\r\n");
  const server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data") } });
  return {
    server,
    cfgPath,
    async stop() {
      await server.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/**
 * Opens the playground with the zone as its only recent zone and enters it from the launcher;
 * `onLauncher` runs while the launcher shows. Resolves once the game shows spectating.
 */
export async function enterRecentZone(page, zone, { width, height, onLauncher } = {}) {
  await page.setViewportSize({ width, height });
  await page.goto(zone.server.url);
  await page.evaluate((cfg) => {
    localStorage.setItem("active_view", "playground");
    localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
  }, zone.cfgPath);
  await page.reload();
  await page.getByTestId("playground-launcher").waitFor();
  const noGameFiles = page.getByRole("button", { name: "Continue Without Game Files" });
  // The launcher asks for the game files once on a machine without them.
  if (await noGameFiles.waitFor({ timeout: 5000 }).then(() => true, () => false)) await noGameFiles.click();
  await onLauncher?.();
  await page.getByRole("button", { name: "arena.cfg" }).click();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 }).catch(async (err) => {
    const shown = await page.getByTestId("playground-error").textContent().catch(() => "");
    throw new Error(`the zone did not load: ${shown || err.message}`);
  });
  await page.getByTestId("spectator-banner").waitFor();
}
