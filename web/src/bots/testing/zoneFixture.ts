// A small zone in a worker's in-memory files for bot body tests: a 48 x 32 level walled on
// its border, one car (id 2, 900 hit points), a rifle with separate bullets, and the class
// "Marine" driving the car with the rifle.
import { ItemType, createItem, serializeItemFile, type Item } from "../../formats/itm";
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

export function fixtureZoneFiles(): MemoryFs {
  const fs = createMemoryFs();
  const item = (kind: number, id: number, fields: Partial<Item>): Item => ({ ...createItem(kind, []), id, ...fields }) as Item;
  const items = [
    item(ItemType.Projectile, RIFLE_ID, { name: "Rifle", muzzleVelocity: 4000, aliveTime: 100, damageKineticInner: 100, triggerMode: 2, fireDelay: 20, horizontalFriction: 10000, ammoID: BULLETS_ID, ammoUsedPerShot: 1, keyPreference: 1 }),
    item(ItemType.Ammo, BULLETS_ID, { name: "Bullets", maxAllowed: -90 }),
  ];
  const car: Vehicle = { ...createVehicle(VehicleType.Car, []), id: 2, name: "Trooper", classId: 2, hitpoints: 900, energyMax: 500, weight: 100 };
  (car.inventoryItems as number[])[0] = RIFLE_ID;
  const marine = { ...createSkill([]), skillId: MARINE_SKILL_ID, name: "Marine", defaultVehicleId: 2, category: "Classes" };
  fs.writeFile(FIXTURE_SERVER_XML, '<server><zoneConfig value="zone.cfg"/></server>');
  fs.writeFile("C:/srv/zone.cfg", "LvlFile=zone.lvl\r\nVehFile=zone.veh\r\nItmFile=zone.itm\r\nRpgFile=zone.rpg\r\n");
  fs.writeFile("C:/srv/zone.lvl", LVLParser.serialize(fixtureLevel()));
  fs.writeFile("C:/srv/zone.itm", serializeItemFile({ items, filePath: "" }));
  fs.writeFile("C:/srv/zone.veh", serializeVehicleFile({ vehicles: [car], filePath: "", items: [] }));
  fs.writeFile("C:/srv/zone.rpg", serializeSkillFile({ skills: [marine], filePath: "" }));
  return fs;
}
