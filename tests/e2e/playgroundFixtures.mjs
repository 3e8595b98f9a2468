// Zone files for the playground suites.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startServer } from "./harness.mjs";

const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));

/** The front end's own format modules (level, sprite and archive, item file), bundled into `dir`. */
async function formatWriters(dir) {
  const { build } = createRequire(join(webRoot, "package.json"))("rolldown");
  const entry = join(dir, "entry.ts");
  writeFileSync(entry, ["lvl", "zpk", "itm"].map((m) => `export * from ${JSON.stringify(join(webRoot, `src/formats/${m}`))};`).join("\n"));
  const file = join(dir, "formats.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  return import(pathToFileURL(file).href);
}

/** A 48 x 32 level with a wall border, written by the front end's own LVL writer. */
export async function writeLevel(dir, name) {
  const { LVLParser } = await formatWriters(dir);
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

/** Colours of the generated zone's sprites (0xRRGGBB): a blue floor, red walls and magenta shots. */
export const ZONE_COLOURS = { floor: 0x2060f0, wall: 0xe03020, shot: 0xff20ff };
export const ZONE_WEAPON = { id: 1, name: "Test Rifle" };

/**
 * A complete zone written by the front end's own writers into `dir`: an archive "arena.blo"
 * (into `archiveDir`, where the game keeps its shared archives) with a 16-px floor, a 16-px wall
 * block and a shot sprite; a 48 x 32 level whose border tiles are walls carrying the wall block;
 * an item file with one rifle firing the shot sprite; and "arena.cfg" naming the level and the
 * item file, whose exit-spectator event hands out the rifle.
 */
export async function writeZone(dir, archiveDir = dir) {
  const { LVLParser, SortOrder, defaultEntity, ZPKParser, BLOParser, defaultZpkHeader, createItem, serializeItemFile, ItemType } = await formatWriters(dir);
  const palette = new Uint32Array(256);
  palette[1] = ZONE_COLOURS.floor;
  palette[2] = ZONE_COLOURS.wall;
  palette[3] = ZONE_COLOURS.shot;
  const solid = (side, index) => ({
    version: 5,
    header: { ...defaultZpkHeader(), width: side, height: side, rowCount: 1, columnCount: 1, frameCount: 1 },
    palette,
    userData: new Uint8Array(),
    frames: [{ x: 0, y: 0, width: side, height: side, pixels: new Uint8Array(side * side).fill(index) }],
  });
  const entries = [["floor.zpk", solid(16, 1)], ["wall.zpk", solid(16, 2)], ["shot.zpk", solid(8, 3)]];
  const blobs = entries.map(([, sprite]) => ZPKParser.serialize(sprite));
  const directory = (offsets) => BLOParser.serialize({ version: 2, entries: entries.map(([name], i) => ({ name, offset: offsets[i], size: blobs[i].length })) });
  const offsets = [];
  let at = directory(entries.map(() => 0)).length;
  for (const blob of blobs) {
    offsets.push(at);
    at += blob.length;
  }
  writeFileSync(join(archiveDir, "arena.blo"), Buffer.concat([directory(offsets), ...blobs]));

  const width = 48;
  const height = 32;
  const tiles = [];
  const entities = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const wall = x === 0 || y === 0 || x === width - 1 || y === height - 1;
      tiles.push({ bitsA: 0, bitsB: 0, bitsC: wall ? 30 : 0 });
      if (wall) entities.push({ ...defaultEntity(), x: x * 16, y: y * 16, objectId: 0, sortOrder: SortOrder.StaticFirst });
    }
  }
  const level = {
    version: 6, width, height, offsetX: 0, offsetY: 0,
    physicsLow: new Array(32).fill(0), physicsHigh: new Array(32).fill(1024), minimapPalette: new Array(256).fill(0),
    terrainIds: new Array(16).fill(0), lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles, entities, objects: [{ fileName: "arena.blo", id: "wall.zpk" }], floors: [{ fileName: "arena.blo", id: "floor.zpk" }],
    _paletteImported: false, _paletteGenerated: false,
  };
  writeFileSync(join(dir, "arena.lvl"), LVLParser.serialize(level));

  const rifle = createItem(ItemType.Projectile, []);
  Object.assign(rifle, { id: ZONE_WEAPON.id, name: ZONE_WEAPON.name, keyPreference: 1, muzzleVelocity: 2000, horizontalFriction: 10000, aliveTime: 300, fireDelay: 20, damageKineticInner: 10 });
  Object.assign(rifle.projectileGraphic, { blobName: "arena.blo", blobId: "shot.zpk" });
  writeFileSync(join(dir, "arena.itm"), serializeItemFile({ items: [rifle], filePath: "" }));
  writeFileSync(join(dir, "arena.cfg"), `LvlFile=arena.lvl\r\nItmFile=arena.itm\r\n[Event]\r\nExitSpectatorMode=addinv=${ZONE_WEAPON.name}:1\r\n`);
  return join(dir, "arena.cfg");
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
