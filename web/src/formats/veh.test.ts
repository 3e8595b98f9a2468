// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import {
  VehicleType,
  createVehicle,
  findVehicleById,
  findVehicleSummary,
  parseVehicleFile,
  serializeVehicle,
  serializeVehicleFile,
  type Vehicle,
  type VehicleGraphic,
} from "./veh";

const fields = (n: number, set: Record<number, string>) => {
  const f = new Array(n).fill("0");
  for (const [i, v] of Object.entries(set)) f[Number(i)] = v;
  return f;
};
const one = (line: string) => parseVehicleFile(line).vehicles[0];

describe("reading older versions", () => {
  it.each([
    ["40", 40, 32],
    ["-1", -1, -1],
    ["4", 4, 1],
  ])("a version-10 car with the one radius %s gets trigger %i and physical %i", (r, trigger, physical) => {
    const v = one(fields(40, { 0: "2", 1: "v10", 2: "3", 3: '"Tank"', 32: "12", 34: r, 35: "99" }).join(","));
    expect(v).toMatchObject({ type: 2, version: 10, id: 3, name: "Tank", barrelLength: 12, triggerRadius: trigger, physicalRadius: physical });
    expect(v.vehiclePhysicsOwned).toBe(0); // the two fields after the radius are skipped before version 11
    expect(v.classId).toBe(0);
  });

  it("skips the field after throwTime and the one after the style block in version 20", () => {
    const v = one(fields(300, { 0: "2", 1: "v20", 2: "1", 3: "a", 118: "77", 119: "999", 120: "5", 130: "3", 131: "888", 132: "1", 134: "4500" }).join(","));
    expect(v).toMatchObject({ throwTime: 77, allowWeapons: 5, style2BallFriction: 3, energyMin: -1, isWarpable: false });
    expect(v.terrainModifiers).toEqual(new Array(16).fill(-1));
    expect((v.terrainSpeeds as Record<string, number>[])[0]).toMatchObject({ rollAllowed: 1, rollThrust: 0, rollTopSpeed: 4500 });
  });

  it("reads a version-50 line's radar colours back to back, both displays at 1", () => {
    const model = { ...createVehicle(VehicleType.Spectator, []), friendlyRadarColor: 111, enemyRadarColor: 222, displayOnFriendlyRadar: 0, displayOnEnemyRadar: 0 };
    const f = serializeVehicle(model).split(",");
    const at = f.indexOf("111");
    expect(f.slice(at - 1, at + 3)).toEqual(["0", "111", "0", "222"]);
    f.splice(at + 1, 1);
    f.splice(at - 1, 1);
    f[1] = "v50";
    expect(one(f.join(","))).toMatchObject({ friendlyRadarColor: 111, enemyRadarColor: 222, displayOnFriendlyRadar: 1, displayOnEnemyRadar: 1 });
  });

  it("reads hex numbers, signed hue bytes and quoted texts", () => {
    const car = createVehicle(VehicleType.Car, []);
    (car.spriteRoll as VehicleGraphic).blobName = "o_cars.blo";
    const f = serializeVehicle(car).split(",");
    const at = f.indexOf("o_cars.blo");
    f[at + 2] = "0x1F";
    f[at + 4] = "200";
    f[at + 5] = "-200";
    f[3] = '  "My "Car""  junk';
    const back = one(f.join(","));
    expect((back.spriteRoll as VehicleGraphic).lightPermutation).toBe(31);
    expect((back.spriteRoll as VehicleGraphic).hsv).toEqual({ hue: -56, saturation: 56, value: 0 });
    expect(back.name).toBe("My");
  });

  it("skips short lines and unknown kinds", () => {
    expect(parseVehicleFile("2,v53,1\n7,v53,1,x\n# 2,v53,1,x\n\n").vehicles).toEqual([]);
  });
});

describe("writing", () => {
  it.each([VehicleType.Car, VehicleType.Dependent, VehicleType.Spectator, VehicleType.Computer, VehicleType.Nested])(
    "a new vehicle of kind %i is written as v53 and reads back the same",
    (kind) => {
      const v = createVehicle(kind, []);
      v.description = "about, it";
      v.hitpoints = 900;
      v.holdItemLimits = Array.from({ length: 30 }, (_, i) => i);
      const line = serializeVehicle(v);
      expect(line.split(",")[1]).toBe("v53");
      expect(one(line)).toEqual(v);
    },
  );

  it("writes an older line in the full version-53 layout with the same values", () => {
    const old = one(fields(200, { 0: "5", 1: "v12", 2: "9", 3: '"Turret"', 34: "20" }).join(","));
    const back = one(serializeVehicle(old));
    expect({ ...back, version: 12 }).toEqual(old);
    expect(back).toMatchObject({ trackingWeightHigh: 100000, densityRadius: 800, logicTakeOwnership: "1&!1", maxTypeByPlayerRegardlessOfTeam: -1 });
  });

  it.each([2, 3, 4, 5, 6])("reads kind %i at every version 1 to 53 and writes it back as the same record", (kind) => {
    for (let version = 1; version <= 53; version++) {
      const line = [String(kind), `v${version}`, "5", '"Unit"', ...new Array(400).fill("7")].join(",");
      const v = one(line);
      expect(v).toMatchObject({ type: kind, version, id: 5, name: "Unit" });
      expect({ ...one(serializeVehicle(v)), version }).toEqual(v);
    }
  });

  it("writes a nested vehicle's version, id and name twice", () => {
    const v = { ...createVehicle(VehicleType.Nested, []), id: 4, name: "Sub", unknown5C8: "more.veh" };
    expect(serializeVehicle(v).split(",").slice(0, 4)).toEqual(["6", "v53", "4", '"Sub"']);
    expect(serializeVehicle(v).endsWith(',v53,4,"Sub","more.veh"')).toBe(true);
  });

  it("joins lines with CR LF and no final break", () => {
    const file = parseVehicleFile([createVehicle(4, []), createVehicle(4, [])].map(serializeVehicle).join("\n"));
    expect(serializeVehicleFile(file).split("\r\n")).toHaveLength(2);
  });
});

describe("new vehicles and summaries", () => {
  it("gives a Computer the next free id and its defaults", () => {
    const existing = [1, 2].map((id) => ({ ...createVehicle(VehicleType.Car, []), id })) as Vehicle[];
    const v = createVehicle(VehicleType.Computer, existing);
    expect(v).toMatchObject({ id: 3, name: "New Computer 3", version: 53, chainedTurretId: -1, frequencyDensityMaxType: -1 });
    expect((v.products as unknown[]).length).toBe(16);
    const car = createVehicle(VehicleType.Car, []);
    expect(car).toMatchObject({ thrustEffectSpeed: 4000, catchLipPercent: 1000, thrustOffsetDelay: 24, isWarpable: true, style2BallFriction: 1 });
    expect(car.terrainModifiers).toEqual(new Array(16).fill(-1));
  });

  it("summarises the display sprite by kind", () => {
    const car = createVehicle(VehicleType.Car, []);
    Object.assign(car.spriteStopped as VehicleGraphic, { blobName: "o_c.blo", blobId: "stop.zpk", hsv: { hue: 5, saturation: 0, value: 0 } });
    Object.assign(car.spriteRoll as VehicleGraphic, { blobName: "o_c.blo", blobId: "roll.zpk" });
    const turret: Vehicle = { ...createVehicle(VehicleType.Computer, [car]), spriteTurretZAdjust: 6 };
    Object.assign(turret.spriteBase as VehicleGraphic, { blobName: "o_t.blo", blobId: "base.zpk" });
    Object.assign(turret.spriteTurret as VehicleGraphic, { blobName: "o_t.blo", blobId: "gun.zpk" });
    const file = parseVehicleFile([car, turret].map(serializeVehicle).join("\r\n"));
    expect(findVehicleSummary(file, 1)).toEqual({ id: 1, name: "New Car 1", vehicleType: 2, spriteBlobName: "o_c.blo", spriteBlobId: "stop.zpk", lightPermutation: 0, spriteHue: 5, spriteSaturation: 0, spriteValue: 0 });
    expect(findVehicleSummary(file, 2)).toMatchObject({ spriteBlobId: "base.zpk", spriteTurretBlobId: "gun.zpk", spriteTurretZAdjust: 6 });
    expect(findVehicleById(file, 2)?.type).toBe(5);
  });

  it("keeps a line it cannot read fully when it has an id and a name", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(one('3,v44,8,"Gun turret"')).toMatchObject({ type: 3, id: 8, name: "Gun turret", version: 44 });
  });
});
