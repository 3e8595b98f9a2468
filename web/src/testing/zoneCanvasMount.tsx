// Mounts the game canvas on a generated zone: an archive of generated sprites written by our own
// writers (the page hands its bytes to the caller, who puts it in a folder), a level from our level
// writer, a vehicle file with two vehicles. For checking the zone's world in a browser
// (see `window.__buildTestZoneArchive` and `window.__mountZoneCanvasTest`).
import { Rectangle } from "pixi.js";
import { createRef } from "react";
import { createRoot } from "react-dom/client";
import { LIOParser, LioType, type LioEntry } from "../formats/lio";
import { defaultEntity, LVLParser, SortOrder, type LvlLevel, type LvlTile } from "../formats/lvl";
import type { Vehicle } from "../formats/veh";
import { BLOParser, defaultZpkHeader, ZPKParser, type ZpkSprite } from "../formats/zpk";
import { levelFromLvl } from "../game/terrain";
import { darken } from "../render/world/floorChunks";
import { combatOf } from "../play/combatSection";
import { recordDamageNumber } from "../play/damageNumberLog";
import { GameCanvas } from "../views/game/GameCanvas";
import type { GameHandle } from "../play/gameHandle";
import type { ZoneAssets } from "../play/zoneAssets";
import type { ZoneScene } from "../play/zoneScene";

export const TEST_ARCHIVE = "zonetest.blo";
const W = 64, H = 48;

const palette = new Uint32Array(256).map((_, i) => ((i * 7) % 256 << 16) | ((i * 3) % 256 << 8) | ((255 - i) & 255));
const rgb = (i: number) => [(palette[i] >>> 16) & 255, (palette[i] >>> 8) & 255, palette[i] & 255];

const floorIndex = [
  (x: number, y: number) => 10 + ((x + y) & 3),
  (x: number, y: number) => 20 + ((x >> 2) + (y >> 2)) % 5,
];
const FLOOR_SIZE = [16, 24];

function sprite(w: number, h: number, rows: number, cols: number, at: (x: number, y: number, frame: number) => number, rowMeaning = 0): ZpkSprite {
  const frames = Array.from({ length: rows * cols }, (_, f) => ({
    x: 0, y: 0, width: w, height: h, pixels: Uint8Array.from({ length: w * h }, (_, p) => at(p % w, Math.floor(p / w), f)),
  }));
  return { version: 5, header: { ...defaultZpkHeader(), width: w, height: h, rowCount: rows, columnCount: cols, frameCount: rows * cols, rowMeaning }, palette, userData: new Uint8Array(), frames };
}

const box = (w: number, h: number, inside: number, edge: number) => (x: number, y: number) => (x === 0 || y === 0 || x === w - 1 || y === h - 1 ? edge : inside);

/** The generated archive's bytes: two floors, an object and two vehicles (eight directions each). */
export function buildTestZoneArchive(): number[] {
  const entries: [string, ZpkSprite][] = [
    ["floor1.zpk", sprite(16, 16, 1, 1, floorIndex[0])],
    ["floor2.zpk", sprite(24, 24, 1, 1, floorIndex[1])],
    ["crate.zpk", sprite(20, 14, 1, 1, box(20, 14, 100, 101))],
    ["tank.zpk", sprite(24, 24, 8, 1, box(24, 24, 200, 201), 1)],
    ["buggy.zpk", sprite(20, 20, 8, 1, box(20, 20, 150, 151), 1)],
    ["door.zpk", sprite(32, 16, 1, 2, (x, y, f) => box(32, 16, 120 + f, 125)(x, y))],
    ["flag.zpk", sprite(12, 18, 1, 1, box(12, 18, 90, 91))],
    ["turretbase.zpk", sprite(24, 24, 1, 1, box(24, 24, 60, 61))],
    ["turrettop.zpk", sprite(10, 10, 8, 1, box(10, 10, 80, 81), 1)],
    // a soldier: its inside in the first team ramp (indices 1-16)
    ["soldier.zpk", sprite(16, 16, 8, 1, box(16, 16, 5, 6), 1)],
  ];
  const blobs = entries.map(([, s]) => ZPKParser.serialize(s));
  const dirSize = BLOParser.serialize({ version: 2, entries: entries.map(([name]) => ({ name, offset: 0, size: 0 })) }).length;
  let at = dirSize;
  const dir = BLOParser.serialize({ version: 2, entries: entries.map(([name], i) => { const e = { name, offset: at, size: blobs[i].length }; at += blobs[i].length; return e; }) });
  const out = new Uint8Array(at);
  out.set(dir, 0);
  let p = dirSize;
  for (const b of blobs) { out.set(b, p); p += b.length; }
  return Array.from(out);
}

/** Floor index of a tile: floor 2 (24 px) in a band of columns 20..35, empty tiles at (5, 5) and (6, 5). */
export const floorOfTile = (tx: number, ty: number) => (ty === 5 && (tx === 5 || tx === 6) ? -1 : tx >= 20 && tx < 36 ? 1 : 0);

/** The generated level, written by our level writer and read back. */
export function testZoneLevel(): LvlLevel {
  const tiles: LvlTile[] = [];
  for (let ty = 0; ty < H; ty++)
    for (let tx = 0; tx < W; tx++) {
      const f = floorOfTile(tx, ty);
      const wall = tx === 0 || ty === 0 || tx === W - 1 || ty === H - 1;
      tiles.push({ bitsA: f < 0 ? 2 : f, bitsB: 0, bitsC: wall ? 30 : 0 });
    }
  const entity = (x: number, y: number, sortOrder: number) => ({ ...defaultEntity(), x, y, objectId: 0, sortOrder });
  const level: LvlLevel = {
    version: 6, width: W, height: H, offsetX: 0, offsetY: 0,
    physicsLow: Array(32).fill(0), physicsHigh: Array(32).fill(1024), minimapPalette: Array(512).fill(0), terrainIds: Array(128).fill(0),
    lightColorWhite: 0x01010101, lightColorRed: 0x01010101, lightColorGreen: 0x01010101, lightColorBlue: 0x01010101,
    tiles,
    // one crate baked into the floor, one drawn as a y-sorted sprite
    entities: [entity(200, 120, SortOrder.StaticFirst), entity(600, 200, SortOrder.StaticSorted)],
    objects: [{ fileName: TEST_ARCHIVE, id: "crate.zpk" }],
    floors: [{ fileName: TEST_ARCHIVE, id: "floor1.zpk" }, { fileName: TEST_ARCHIVE, id: "floor2.zpk" }, { fileName: "none.blo", id: "none.zpk" }],
    _paletteImported: false, _paletteGenerated: false,
  };
  return LVLParser.parse(LVLParser.serialize(level), "zonetest.lvl");
}

const graphic = (entry: string) => ({ blobName: TEST_ARCHIVE, blobId: entry, lightPermutation: 0, paletteOffset: 0, hsv: { hue: 0, saturation: 0, value: 0 }, animationTime: 0 });
/** A closed door and a flag, both drawn from the generated archive (named without extensions, as object files do). */
export function testZoneObjects(): LioEntry[] {
  const door = LIOParser.createEntry(LioType.Door, 1, "Door", 700, 400, 32, 16);
  Object.assign(door.typeData.graphic as object, { blobName: "zonetest", blobId: "door", animationTime: 0 });
  Object.assign(door.typeData, { initialState: 0 });
  const flag = LIOParser.createEntry(LioType.Flag, 2, "Flag", 150, 380, 12, 18);
  Object.assign(flag.typeData.graphic as object, { blobName: "zonetest", blobId: "flag", animationTime: 0 });
  Object.assign(flag.typeData, { flagGraphicRow: 0 });
  return [door, flag];
}

const vehicleRecord = (id: number, entry: string): Vehicle => ({
  type: 2, version: 53, id, name: `vehicle ${id}`, mode: 0, displayHealth: 1, physicalRadius: 8, lowZ: 0, highZ: 64,
  spriteRoll: graphic(entry), spriteStopped: graphic(entry),
});

export interface ZoneCanvasTest {
  handle: GameHandle;
  /** Colour drawn at a world point. */
  readBack(wx: number, wy: number): number[];
  /** Colour on screen at a world point (the day-night tint included). */
  readScreen(wx: number, wy: number): number[];
  /** Colour the floor tile at a world point must have (from the sprite's indices, darkened). */
  expectedFloor(wx: number, wy: number): number[] | null;
  /** Colour of a palette index, optionally darkened. */
  paletteColour(index: number, darkened: boolean): number[];
  player(): { x: number; y: number };
  stats(): ZoneScene["stats"] & { vehicleSprites: boolean };
  /** Takes hit points off a dummy and records the hit's damage number. */
  hurtDummy(i: number, amount: number): void;
  statusTexts: string[];
  unmount(): void;
}

export function mountZoneCanvasTest(host: HTMLElement, folder: string): Promise<ZoneCanvasTest> {
  const ref = createRef<GameHandle>();
  const root = createRoot(host);
  const lvl = testZoneLevel();
  const player = vehicleRecord(1, "tank.zpk");
  const assets: ZoneAssets = {
    folder, cfgName: "zonetest.cfg", settings: { friendlySeeEnergy: "1", enemySeeEnergy: "0", portalGraphic: "zonetest/flag", crownGraphic: "zonetest.blo,crate.zpk" }, lvl,
    vehicles: {
      vehicles: [
        player, vehicleRecord(2, "buggy.zpk"),
        { type: 5, version: 53, id: 3, name: "Gun tower", displayHealth: 1, hitpoints: 100, spriteBase: graphic("turretbase.zpk"), spriteTurret: graphic("turrettop.zpk") },
        { ...vehicleRecord(4, "soldier.zpk"), mode: 5 },
      ],
      filePath: "zonetest.veh", items: [],
    },
    lio: testZoneObjects(),
  };
  let scene: ZoneScene | null = null;
  const statusTexts: string[] = [];
  return new Promise((resolve) => {
    const onReady = () =>
      resolve({
        handle: ref.current!,
        readBack(wx, wy) {
          const r = scene!.renderer;
          const { pixels } = r.app.renderer.extract.pixels({ target: r.world, frame: new Rectangle(wx, wy, 1, 1), resolution: 1 });
          return Array.from(pixels.slice(0, 4));
        },
        readScreen(wx, wy) {
          const r = scene!.renderer;
          const sx = Math.round(wx * r.world.scale.x + r.world.position.x), sy = Math.round(wy * r.world.scale.y + r.world.position.y);
          const { pixels } = r.app.renderer.extract.pixels({ target: r.app.stage, frame: new Rectangle(sx, sy, 1, 1), resolution: 1 });
          return Array.from(pixels.slice(0, 4));
        },
        expectedFloor(wx, wy) {
          const tx = Math.floor(wx / 16), ty = Math.floor(wy / 16);
          const f = floorOfTile(tx, ty);
          if (f < 0) return null;
          const size = FLOOR_SIZE[f];
          const sx = f === 0 ? wx - tx * 16 : ((wx % size) + size) % size, sy = f === 0 ? wy - ty * 16 : ((wy % size) + size) % size;
          return rgb(floorIndex[f](sx, sy)).map(darken);
        },
        paletteColour: (i, darkened) => (darkened ? rgb(i).map(darken) : rgb(i)),
        player: () => { const h = ref.current!.getHudData(); return { x: h.x, y: h.y }; },
        stats: () => ({ ...scene!.stats, vehicleSprites: !!scene!.sprites.get({ archive: TEST_ARCHIVE, entry: "tank.zpk", lightPermutation: 0 }) && !!scene!.sprites.get({ archive: TEST_ARCHIVE, entry: "buggy.zpk", lightPermutation: 0 }) }),
        hurtDummy(i, amount) {
          const d = ref.current!.getDummyFullState(i);
          const w = scene?.world;
          if (!d || !w) return;
          d.hp = Math.max(0, d.hp - amount);
          // explosive damage, as the combat side records a hit
          const result = { hpDamage: amount, energyDamage: 0, perType: [0, amount, 0, 0, 0, 0], killed: d.hp <= 0 };
          recordDamageNumber(combatOf(w).numbers, { target: i, x: d.body.x, y: d.body.y, result, maxHp: d.maxHp, maxEnergy: d.maxEnergy }, w.nowMs);
        },
        statusTexts,
        unmount: () => root.unmount(),
      });
    root.render(
      <GameCanvas
        ref={ref}
        level={levelFromLvl(lvl)}
        vehicle={player}
        vehicleTexture={null}
        zoneAssets={assets}
        onWorldScene={(s) => (scene = s)}
        onLoadingStatus={(t) => { if (t) statusTexts.push(t); }}
        playgroundMode
        spawn={{ x: 400, y: 300 }}
        onReady={onReady}
      />,
    );
  });
}
