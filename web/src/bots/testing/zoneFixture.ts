// A small zone in a worker's in-memory files for bot body tests: a 48 x 32 level walled on
// its border, one car (id 2, 900 hit points), a rifle with separate bullets, and the class
// "Marine" driving the car with the rifle.
import { ItemType, createItem, serializeItemFile, type Item } from "../../formats/itm";
import { LIOParser, LioType, type LioEntry } from "../../formats/lio";
import { LVLParser, type LvlLevel } from "../../formats/lvl";
import { createSkill, serializeSkillFile } from "../../formats/rpg";
import { VehicleType, createVehicle, serializeVehicleFile, type Vehicle } from "../../formats/veh";
import { createMemoryFs, type MemoryFs } from "../workerFiles";

export const FIXTURE_SERVER_XML = "C:/srv/server.xml";
export const RIFLE_ID = 11;
export const BULLETS_ID = 20;
export const MARINE_SKILL_ID = 2;

export function fixtureLevel(width = 48, height = 32): LvlLevel {
  const tiles = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const wall = x === 0 || y === 0 || x === width - 1 || y === height - 1;
      tiles.push({ bitsA: 0, bitsB: 0, bitsC: wall ? 30 : 0 });
    }
  }
  return {
    version: 6,
    width,
    height,
    offsetX: 0,
    offsetY: 0,
    physicsLow: new Array(32).fill(0),
    physicsHigh: new Array(32).fill(1024),
    minimapPalette: new Array(256).fill(0),
    terrainIds: new Array(16).fill(0),
    lightColorWhite: 0,
    lightColorRed: 0,
    lightColorGreen: 0,
    lightColorBlue: 0,
    tiles,
    entities: [],
    objects: [],
    floors: [{ fileName: "f_stone.blo", id: "stone.zpk" }],
    _paletteImported: false,
    _paletteGenerated: false,
  };
}

/**
 * Map objects for the small zone: door 100 (switch 200 lists it) with door 101 linked to it,
 * flags 300 and 301, portals 400 (warp group 5), 401 (team 3 only), 402 (group 6, whose only
 * field wants players in its area) and 403 (group 7, reached only through a hunt field), and
 * warp fields 500 and 501 of group 5 (502 of group 5 is relative and left out).
 */
export function fixtureObjects(): LioEntry[] {
  const entry = (type: number, id: number, x: number, y: number, half: number, data: Record<string, unknown> = {}, general: Partial<LioEntry["general"]> = {}) => {
    const e = LIOParser.createEntry(type, id, `obj${id}`, x, y, half, half);
    Object.assign(e.typeData, data);
    Object.assign(e.general, general);
    return e;
  };
  const doorIds = new Array(16).fill(0);
  doorIds[0] = 100;
  return [
    entry(LioType.Door, 100, 400, 192, 16, { physicsWidth: 1, physicsHeight: 2, relativePhysicsTileX: 0, relativePhysicsTileY: 0 }),
    entry(LioType.Door, 101, 432, 192, 16, { physicsWidth: 1, physicsHeight: 2, linkedDoorId: 100 }),
    entry(LioType.Switch, 200, 300, 200, 8, { doorIds, frequency: -1, switchDelay: 50 }),
    entry(LioType.Flag, 300, 600, 100, 8),
    entry(LioType.Flag, 301, 150, 400, 8),
    entry(LioType.Portal, 400, 100, 100, 16, { frequency: -1, destinationWarpGroup: 5 }),
    entry(LioType.Portal, 401, 160, 100, 16, { frequency: 3, destinationWarpGroup: 5 }),
    entry(LioType.Portal, 402, 220, 100, 16, { frequency: -1, destinationWarpGroup: 6 }),
    entry(LioType.Portal, 403, 280, 100, 16, { frequency: -1, destinationWarpGroup: 7 }),
    entry(LioType.WarpField, 500, 600, 400, 16, { warpGroup: 5 }),
    entry(LioType.WarpField, 501, 700, 400, 16, { warpGroup: 5 }),
    entry(LioType.WarpField, 502, 100, 400, 16, { warpGroup: 5 }, { relativeId: 2 }),
    entry(LioType.WarpField, 503, 200, 400, 16, { warpGroup: 6, minPlayersInArea: 1 }),
    entry(LioType.WarpField, 504, 300, 400, 16, { warpGroup: 7, warpMode: 2, warpModeParameter: 9 }, { huntFrequency: -3 }),
    entry(LioType.WarpField, 505, 360, 400, 16, { warpGroup: 7, minPlayerCount: 50 }, { huntFrequency: -3 }),
  ];
}

export interface FixtureOptions {
  /** Adds the object file of fixtureObjects(). */
  objects?: boolean;
  /** The rifle fires without ammunition of its own (no inventory needed to shoot). */
  freeRifle?: boolean;
  /** A second class, "Scout" (skill 3), driving a second car with the rifle. */
  scout?: boolean;
}

export const SCOUT_SKILL_ID = 3;

export function fixtureZoneFiles({ objects: withObjects = false, freeRifle = false, scout = false }: FixtureOptions = {}): MemoryFs {
  const fs = createMemoryFs();
  const item = (kind: number, id: number, fields: Partial<Item>): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
  const items = [
    item(ItemType.Projectile, RIFLE_ID, { name: "Rifle", muzzleVelocity: 4000, aliveTime: 100, damageKineticInner: 100, triggerMode: 2, fireDelay: 20, horizontalFriction: 10000, ammoID: freeRifle ? 0 : BULLETS_ID, ammoUsedPerShot: freeRifle ? 0 : 1, keyPreference: 1 }),
    item(ItemType.Ammo, BULLETS_ID, { name: "Bullets", maxAllowed: -90 }),
  ];
  const car: Vehicle = { ...createVehicle(VehicleType.Car, []), id: 2, name: "Trooper", classId: 2, hitpoints: 900, energyMax: 500, weight: 100 };
  (car.inventoryItems as number[])[0] = RIFLE_ID;
  const marine = { ...createSkill([]), skillId: MARINE_SKILL_ID, name: "Marine", defaultVehicleId: 2, category: "Classes" };
  const scoutCar: Vehicle = { ...car, inventoryItems: [...(car.inventoryItems as number[])], id: 3, name: "Runner", classId: 3 };
  const scoutSkill = { ...createSkill([]), skillId: SCOUT_SKILL_ID, name: "Scout", defaultVehicleId: 3, category: "Classes" };
  fs.writeFile(FIXTURE_SERVER_XML, '<server><zoneConfig value="zone.cfg"/></server>');
  fs.writeFile("C:/srv/zone.cfg", `LvlFile=zone.lvl\r\nVehFile=zone.veh\r\nItmFile=zone.itm\r\nRpgFile=zone.rpg\r\n${withObjects ? "LioFile=zone.lio\r\n" : ""}`);
  if (withObjects) fs.writeFile("C:/srv/zone.lio", LIOParser.serialize(fixtureObjects()));
  fs.writeFile("C:/srv/zone.lvl", LVLParser.serialize(fixtureLevel()));
  fs.writeFile("C:/srv/zone.itm", serializeItemFile({ items, filePath: "" }));
  fs.writeFile("C:/srv/zone.veh", serializeVehicleFile({ vehicles: scout ? [car, scoutCar] : [car], filePath: "", items: [] }));
  fs.writeFile("C:/srv/zone.rpg", serializeSkillFile({ skills: scout ? [marine, scoutSkill] : [marine], filePath: "" }));
  return fs;
}
