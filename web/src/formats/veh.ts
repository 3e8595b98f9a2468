// ".veh" vehicle files. Each line stores its own format version (1 to 53); the reader takes a
// field only where the line's version has it and uses the default otherwise, and the writer
// always writes version 53 with every field. The layout is one data table per kind.
import { getPath, quoteText, setPath, type Row } from "./fieldPath";

export const VehicleType = { Car: 2, Dependent: 3, Spectator: 4, Computer: 5, Nested: 6 } as const;
const TYPE_LABELS: Record<number, string> = { 2: "Car", 3: "Dependent", 4: "Spectator", 5: "Computer", 6: "Nested" };
export const vehicleTypeLabel = (kind: number) => TYPE_LABELS[kind] ?? "Unknown";
export const VEHICLE_FILE_VERSION = 53;

export interface VehicleGraphic {
  blobName: string;
  blobId: string;
  lightPermutation: number;
  paletteOffset: number;
  hsv: { hue: number; saturation: number; value: number };
  animationTime: number;
}

export interface Vehicle extends Row {
  type: number;
  version: number;
  id: number;
  name: string;
  [field: string]: unknown;
}

export interface VehicleSummary {
  id: number;
  name: string;
  vehicleType: number;
  spriteBlobName?: string;
  spriteBlobId?: string;
  lightPermutation?: number;
  spriteHue?: number;
  spriteSaturation?: number;
  spriteValue?: number;
  spriteTurretBlobName?: string;
  spriteTurretBlobId?: string;
  spriteTurretZAdjust?: number;
  spriteTurretHue?: number;
  spriteTurretSaturation?: number;
  spriteTurretValue?: number;
}

export interface VehicleFile {
  vehicles: Vehicle[];
  filePath: string;
  items: VehicleSummary[];
}

// ---- the layout as data -----------------------------------------------------------------

type FieldKind = "int" | "sbyte" | "qtext" | "text" | "bool" | "version";
type Op =
  | { f: string; k?: FieldKind; min?: number; def?: unknown }
  | { skip: number; min: number; max?: number }
  | { graphic: string; min?: number; shadow?: boolean }
  | { sound: string; min?: number; idleDefaults?: boolean }
  | { repeat: number; path: string; ops: Op[]; min?: number }
  | { radius: true };

const f = (path: string, min?: number, def?: unknown, k: FieldKind = "int"): Op => ({ f: path, k, min, def });
const ints = (min: number | undefined, def: unknown, ...paths: string[]): Op[] => paths.map((p) => f(p, min, def));
const q = (path: string, min?: number, def: unknown = ""): Op => ({ f: path, k: "qtext", min, def });

const ARMOUR: Op[] = ints(undefined, 0, "selfIgnore", "passIgnore", "selfReduction", "pass");

const COMMON: Op[] = [
  { f: "version", k: "version" },
  f("id"),
  q("name"),
  q("skillLogic"),
  q("description"),
  f("hitpoints"),
  f("weight"),
  f("classId", 31, 0),
  { repeat: 6, path: "armours", ops: ARMOUR },
  f("barrelLength"),
  f("fireHeight"),
  { radius: true },
  ...ints(11, 0, "vehiclePhysicsOwned", "vehiclePhysicsUnowned", "weaponPhysicsOwned", "weaponPhysicsUnowned"),
  { skip: 2, min: 1, max: 10 },
  f("lowZ"),
  f("highZ"),
  f("pickupItemId"),
  { f: "isControllable", k: "bool" },
  { f: "isWarpable", k: "bool", min: 8, def: true },
  ...ints(undefined, 0, "energyCostPerTick", "normalWeight", "stopWeight", "displayHealth"),
  { repeat: 6, path: "inventoryItems", ops: [f("")] },
  { repeat: 8, path: "childVehicles", ops: [f("")] },
  { skip: 31, min: 6, max: 30 },
  f("explodeItemId", 17, 0),
  f("radarPrize", 35, -1),
  f("vehicleGetInMode", 36, 0),
  f("visualHeight", 37, 0),
  f("dropItemId", 46, 0),
  f("dropItemQuantity", 46, 0),
  {
    repeat: 2,
    path: "sprites",
    min: 5,
    ops: [...ints(undefined, 0, "tickDistance", "tickFrequency", "speed", "color"), { graphic: "blob" }],
  },
  f("energyMax", 5, -1),
  f("energyRate", 5, -1),
  f("energyMin", 21, -1),
  f("throwTime", 9, -1),
  { skip: 1, min: 9, max: 23 },
  f("allowWeapons", 9, -1),
  f("style1BallSpeed", 9, 0),
  f("style1LowFireAngle", 9, 45),
  f("style1HighFireAngle", 9, 45),
  f("style1KeyAssignment", 15, 1),
  f("style1BallFriction", 15, -1),
  ...ints(15, 0, "style2BallSpeed", "style2LowFireAngle", "style2HighFireAngle", "style2KeyAssignment"),
  f("style2BallFriction", 9, 1),
  { repeat: 16, path: "terrainModifiers", min: 24, ops: [f("", undefined, -1)] },
  { skip: 1, min: 9, max: 22 },
  ...ints(29, 0, "ballCarryRollVehicleItem", "ballCarryArmorVehicleItem", "flagCarryRollVehicleItem", "flagCarryArmorVehicleItem"),
  q("eventString1", 33),
  q("eventString2", 38),
  q("eventString3", 38),
  ...ints(42, 0, "losDistance", "losAngle", "losXRay", "combatAwarenessTime", "siblingKillsShared"),
  f("relativeId", 47, 0),
  f("displayOnFriendlyRadar", 52, 1),
  f("friendlyRadarColor", 50, -1),
  f("displayOnEnemyRadar", 52, 1),
  f("enemyRadarColor", 50, -1),
  { repeat: 30, path: "holdItemLimitPairs", min: 48, ops: [f("limit", undefined, 0), f("extended", undefined, 0)] },
];

const TERRAIN_SPEED: Op[] = [
  ...ints(16, 0, "rollAllowed", "rollFriction"),
  ...ints(32, 0, "rollThrust", "rollRotate"),
  ...ints(undefined, 0, "rollTopSpeed", "strafeThrust", "hyperTopSpeed", "hyperThrust", "backwardThrust"),
  f("backwardHyperThrust", 4, 0),
];

const PRODUCT: Op[] = [
  q("title"),
  ...ints(undefined, 0, "productToCreate", "quantity", "team", "time", "playerItemNeededId", "playerItemNeededQuantity", "cost"),
  q("skillLogic"),
  ...ints(undefined, 0, "teamItemNeededId", "teamItemNeededQuantity"),
  q("teamBuildingLogic"),
  f("teamQueueRequest"),
  f("confirm", 51, 0),
];

const KIND_OPS: Record<number, Op[]> = {
  [VehicleType.Car]: [
    { repeat: 16, path: "terrainSpeeds", ops: TERRAIN_SPEED },
    f("bouncePercent"),
    f("mode"),
    ...ints(2, 0, "removeDeadTimer", "removeUnoccupiedTimer", "removeGlobalTimer"),
    ...ints(5, 0, "thrustOffsetX", "thrustOffsetY", "thrustHeight"),
    f("thrustEffectSpeed", 43, 4000),
    ...ints(5, 0, "smokeCount", "smokeDelta"),
    f("hyperEnergyCost", 16, 0),
    ...ints(18, 0, "gravityAcceleration", "floorBouncePercent"),
    ...ints(20, 1, "thrustWhileFlying", "rotateWhileFlying"),
    f("catchLipPercent", 28, 1000),
    f("portalGravity", 40, 0),
    f("thrustDelay", 41, 10),
    f("thrustOffsetDelay", 41, 24),
    ...["spriteRoll", "spriteEmpty", "spriteBroken", "spriteThrust", "spriteSmoke", "spriteStopped"].map((g) => ({ graphic: g })),
    { graphic: "spriteShadow", shadow: true },
    { sound: "soundIdle", min: 4, idleDefaults: true },
    { sound: "soundThrust" },
    { sound: "soundRotate" },
    { sound: "soundDeath" },
  ],
  [VehicleType.Dependent]: [
    ...ints(undefined, 0, "childRotateLeft", "childRotateRight", "childParentRelativeRotation", "childAngleStart"),
    ...ints(undefined, 0, "childAngleLength", "childCenterDeltaX", "childCenterDeltaY"),
    f("childCenterDeltaZ", 27, 0),
    f("childSortAdjust"),
    f("childDisableWhenParentDead", 14, 0),
    f("childDisableWhenParentEmpty", 38, 0),
    ...ints(44, 0, "childElevationLowAngle", "childElevationHighAngle", "childElevationSpeed"),
    q("unknown6D0", 44),
    q("unknown6E8", 44),
    ...ints(44, 0, "unknown700", "unknown702"),
    { graphic: "spriteOccupied" },
    { graphic: "spriteEmpty" },
    { graphic: "spriteBroken" },
    { sound: "soundRotate" },
  ],
  [VehicleType.Spectator]: [],
  [VehicleType.Computer]: [
    ...ints(undefined, 0, "rotateSpeed", "angleStart", "angleLength", "trackingTime", "trackingRadius"),
    f("trackingWeightLow", 30, 0),
    f("trackingWeightHigh", 30, 100000),
    ...ints(undefined, 0, "fireRadius", "repairRate", "hitpointsRequiredToOperate"),
    ...ints(7, 0, "removeGlobalTimer", "randomizeAim", "obeyLos", "computerEnergyMax", "computerEnergyRate"),
    f("destroyable", 10, 0),
    f("densityRadius", 13, 800),
    f("densityMaxType", 13, 2),
    f("densityMaxActive", 13, 2),
    f("densityMaxInactive", 13, -1),
    f("maxTypeByPlayerRegardlessOfTeam", 53, -1),
    f("frequencyMaxType", 13, 10),
    f("frequencyMaxActive", 13, 10),
    f("frequencyMaxInactive", 13, -1),
    ...ints(39, -1, "frequencyDensityMaxType", "frequencyDensityMaxActive", "frequencyDensityMaxInactive"),
    ...ints(53, 0, "chainedTurretRequiredForBuilding", "chainedTurretRequiredForOperation"),
    f("chainedTurretId", 53, -1),
    ...ints(53, 0, "chainedTurretRadius", "numChainedTurretsRequired"),
    q("logicTakeOwnership", 49, "1&!1"),
    q("logicStealOwnership", 49, "1&!1"),
    f("spriteTurretZAdjust", 27, 0),
    { graphic: "spriteBase" },
    { graphic: "spriteTurret" },
    { repeat: 16, path: "products", min: 22, ops: PRODUCT },
  ],
  [VehicleType.Nested]: [{ skip: 3, min: 0 }, q("unknown5C8")],
};

// ---- field splitting and values ---------------------------------------------------------

function splitVehicleFields(line: string): string[] {
  const fields: string[] = [];
  let i = 0;
  for (;;) {
    while (i < line.length && (line[i] === " " || line[i] === "\t")) i++;
    if (line[i] === '"') {
      const close = line.indexOf('"', i + 1);
      const end = close < 0 ? line.length : close + 1;
      fields.push(line.slice(i, end));
      const comma = line.indexOf(",", end);
      if (comma < 0) break;
      i = comma + 1;
    } else {
      const comma = line.indexOf(",", i);
      fields.push((comma < 0 ? line.slice(i) : line.slice(i, comma)).trim());
      if (comma < 0) break;
      i = comma + 1;
    }
  }
  return fields;
}

function readInt(field: string | undefined, prefix = ""): number {
  if (field === undefined) return 0;
  let s = field.trim();
  if (prefix && s.toLowerCase().startsWith(prefix)) s = s.slice(prefix.length);
  if (s[1] === "x" || s[1] === "X") {
    const hex = /^[0-9a-fA-F]+/.exec(s.slice(2));
    return hex ? parseInt(hex[0], 16) : 0;
  }
  const m = /^[+-]?\d+/.exec(s);
  return m ? Number(m[0]) : 0;
}

function signedByte(n: number): number {
  if (n > 127) return n - 256;
  if (n < -128) return n + 256;
  return n;
}

const readQuoted = (field: string | undefined) => (field ?? "").replace(/"/g, " ").trim();
const intText = (n: unknown) => {
  const v = Math.round(Number(n));
  return Number.isFinite(v) ? String(v) : "0";
};

function emptyGraphic(): VehicleGraphic {
  return { blobName: "", blobId: "", lightPermutation: 0, paletteOffset: 0, hsv: { hue: 0, saturation: 0, value: 0 }, animationTime: 0 };
}

// ---- the interpreter ----------------------------------------------------------------------

class Cursor {
  at = 0;
  constructor(readonly fields: string[]) {}
  next(): string | undefined {
    return this.fields[this.at++];
  }
}

const present = (version: number, min?: number, max?: number) => (min === undefined || version >= min) && (max === undefined || version <= max);
const join = (base: string, path: string) => (path === "" ? base : base === "" ? path : `${base}.${path}`);

function readOps(ops: Op[], rec: Row, base: string, cur: Cursor, version: number, fill: boolean): void {
  for (const op of ops) {
    if ("skip" in op) {
      if (!fill && present(version, op.min, op.max)) cur.at += op.skip;
    } else if ("radius" in op) {
      if (!fill && version >= 34) {
        setPath(rec, join(base, "physicalRadius"), readInt(cur.next()));
        setPath(rec, join(base, "triggerRadius"), readInt(cur.next()));
      } else {
        const r = fill ? 0 : readInt(cur.next());
        setPath(rec, join(base, "triggerRadius"), r);
        setPath(rec, join(base, "physicalRadius"), r === -1 ? -1 : Math.max(1, r - 8));
      }
    } else if ("graphic" in op) {
      const g = emptyGraphic();
      const has = !fill && present(version, op.shadow ? 19 : op.min);
      if (has) {
        g.blobName = (cur.next() ?? "").trim();
        g.blobId = (cur.next() ?? "").trim();
        g.lightPermutation = readInt(cur.next());
        g.paletteOffset = readInt(cur.next());
        if (version >= 12) {
          g.hsv = { hue: signedByte(readInt(cur.next())), saturation: signedByte(readInt(cur.next())), value: signedByte(readInt(cur.next())) };
        }
        if (version >= 30) g.animationTime = readInt(cur.next());
      }
      setPath(rec, join(base, op.graphic), g);
    } else if ("sound" in op) {
      const s = { blobName: op.idleDefaults ? "None" : "", blobId: "", simultaneous: 0, unknown32: 0 };
      if (!fill && present(version, op.min)) {
        s.blobName = (cur.next() ?? "").trim();
        s.blobId = (cur.next() ?? "").trim();
        s.simultaneous = readInt(cur.next());
        s.unknown32 = readInt(cur.next());
      }
      setPath(rec, join(base, op.sound), s);
    } else if ("repeat" in op) {
      const has = !fill && present(version, op.min);
      const list: unknown[] = [];
      setPath(rec, join(base, op.path), list);
      for (let i = 0; i < op.repeat; i++) {
        if (op.ops.length === 1 && "f" in op.ops[0] && op.ops[0].f === "") {
          const one = op.ops[0];
          list.push(has ? readInt(cur.next()) : (one.def ?? 0));
        } else {
          const item: Row = {};
          readOps(op.ops, item, "", cur, version, !has);
          list.push(item);
        }
      }
    } else {
      const has = !fill && present(version, op.min);
      let value: unknown;
      if (!has) value = op.def ?? (op.k === "qtext" || op.k === "text" ? "" : op.k === "bool" ? false : 0);
      else if (op.k === "version") value = readInt(cur.next(), "v");
      else if (op.k === "qtext") value = readQuoted(cur.next());
      else if (op.k === "text") value = (cur.next() ?? "").trim();
      else if (op.k === "bool") value = readInt(cur.next()) === 1;
      else value = readInt(cur.next());
      setPath(rec, join(base, op.f), value);
    }
  }
}

function writeOps(ops: Op[], rec: Row, base: string, out: string[]): void {
  for (const op of ops) {
    if ("skip" in op) {
      if (op.min === 0) out.push(`v${VEHICLE_FILE_VERSION}`, intText(rec.id), quoteText(rec.name));
    } else if ("radius" in op) {
      out.push(intText(getPath(rec, join(base, "physicalRadius"))), intText(getPath(rec, join(base, "triggerRadius"))));
    } else if ("graphic" in op) {
      const g = (getPath(rec, join(base, op.graphic)) as VehicleGraphic | undefined) ?? emptyGraphic();
      out.push(g.blobName ?? "", g.blobId ?? "", intText(g.lightPermutation), intText(g.paletteOffset));
      out.push(intText(g.hsv?.hue), intText(g.hsv?.saturation), intText(g.hsv?.value), intText(g.animationTime));
    } else if ("sound" in op) {
      const s = (getPath(rec, join(base, op.sound)) as Row | undefined) ?? {};
      out.push(String(s.blobName ?? ""), String(s.blobId ?? ""), intText(s.simultaneous), intText(s.unknown32));
    } else if ("repeat" in op) {
      const list = (getPath(rec, join(base, op.path)) as unknown[] | undefined) ?? [];
      for (let i = 0; i < op.repeat; i++) {
        if (op.ops.length === 1 && "f" in op.ops[0] && op.ops[0].f === "") {
          out.push(intText(list[i] ?? op.ops[0].def ?? 0));
        } else {
          writeOps(op.ops, (list[i] as Row) ?? {}, "", out);
        }
      }
    } else {
      const v = getPath(rec, join(base, op.f));
      if (op.k === "version") out.push(`v${VEHICLE_FILE_VERSION}`);
      else if (op.k === "qtext") out.push(quoteText(v ?? ""));
      else if (op.k === "text") out.push(String(v ?? ""));
      else if (op.k === "bool") out.push(v ? "1" : "0");
      else out.push(intText(v ?? op.def ?? 0));
    }
  }
}

function vehicleFromFields(fields: string[], kind: number): Vehicle {
  const version = readInt(fields[1], "v");
  const rec = { type: kind } as Vehicle;
  const cur = new Cursor(fields);
  cur.at = 1;
  readOps(COMMON, rec, "", cur, version, false);
  readOps(KIND_OPS[kind], rec, "", cur, version, false);
  splitHoldLimits(rec);
  rec.type = kind;
  return rec;
}

function splitHoldLimits(rec: Row): void {
  const pairs = (rec.holdItemLimitPairs as { limit: number; extended: number }[]) ?? [];
  rec.holdItemLimits = pairs.map((p) => p.limit);
  rec.holdItemExtendedLimits = pairs.map((p) => p.extended);
  delete rec.holdItemLimitPairs;
}

function joinHoldLimits(rec: Row): Row {
  const limits = (rec.holdItemLimits as number[]) ?? [];
  const extended = (rec.holdItemExtendedLimits as number[]) ?? [];
  return { ...rec, holdItemLimitPairs: Array.from({ length: 30 }, (_, i) => ({ limit: limits[i] ?? 0, extended: extended[i] ?? 0 })) };
}

/** A vehicle of `kind` holding only the defaults (all fields as if absent from a version-0 line). */
function defaultsOf(kind: number): Vehicle {
  const rec = { type: kind } as Vehicle;
  const cur = new Cursor([]);
  readOps(COMMON, rec, "", cur, 0, true);
  readOps(KIND_OPS[kind] ?? [], rec, "", cur, 0, true);
  splitHoldLimits(rec);
  rec.type = kind;
  return rec;
}

export function parseVehicleLine(line: string): Vehicle | null {
  const fields = splitVehicleFields(line);
  if (fields.length < 4) return null;
  const kind = readInt(fields[0]);
  if (kind < 2 || kind > 6) return null;
  try {
    return vehicleFromFields(fields, kind);
  } catch (err) {
    console.warn(`Failed to parse vehicle line (type=${kind}):`, err);
    const id = readInt(fields[2]);
    const name = readQuoted(fields[3]);
    if (id <= 0 || name === "") return null;
    return { ...createVehicle(kind, []), version: readInt(fields[1], "v"), id, name };
  }
}

export function serializeVehicle(vehicle: Vehicle): string {
  const out = [intText(vehicle.type)];
  const rec = joinHoldLimits(vehicle);
  writeOps(COMMON, rec, "", out);
  writeOps(KIND_OPS[vehicle.type] ?? [], rec, "", out);
  return out.join(",");
}

const usable = (g: VehicleGraphic | undefined): g is VehicleGraphic => !!g && !!g.blobName && g.blobName !== "None";

function summaryOf(v: Vehicle): VehicleSummary {
  const s: VehicleSummary = { id: v.id, name: v.name, vehicleType: v.type };
  const pick = (...names: string[]) => names.map((n) => v[n] as VehicleGraphic | undefined).find(usable);
  let sprite: VehicleGraphic | undefined;
  if (v.type === VehicleType.Car) sprite = pick("spriteEmpty", "spriteStopped", "spriteRoll");
  else if (v.type === VehicleType.Dependent) sprite = pick("spriteEmpty", "spriteOccupied");
  else if (v.type === VehicleType.Computer) sprite = pick("spriteBase", "spriteTurret");
  if (!sprite) return s;
  Object.assign(s, { spriteBlobName: sprite.blobName, spriteBlobId: sprite.blobId, lightPermutation: sprite.lightPermutation });
  const { hue, saturation, value } = sprite.hsv;
  if (hue || saturation || value) Object.assign(s, { spriteHue: hue, spriteSaturation: saturation, spriteValue: value });
  const base = v.spriteBase as VehicleGraphic | undefined;
  const turret = v.spriteTurret as VehicleGraphic | undefined;
  if (v.type === VehicleType.Computer && usable(base) && usable(turret)) {
    Object.assign(s, { spriteTurretBlobName: turret.blobName, spriteTurretBlobId: turret.blobId, spriteTurretZAdjust: v.spriteTurretZAdjust });
    const t = turret.hsv;
    if (t.hue || t.saturation || t.value) Object.assign(s, { spriteTurretHue: t.hue, spriteTurretSaturation: t.saturation, spriteTurretValue: t.value });
  }
  return s;
}

export function parseVehicleFile(text: string, path = ""): VehicleFile {
  const vehicles: Vehicle[] = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith("//")) continue;
    const v = parseVehicleLine(line);
    if (v) vehicles.push(v);
  }
  return { vehicles, filePath: path, items: vehicles.map(summaryOf) };
}

export function serializeVehicleFile(file: VehicleFile): string {
  return file.vehicles.map(serializeVehicle).join("\r\n");
}

export function createVehicle(kind: number, existing: readonly Vehicle[]): Vehicle {
  const used = new Set(existing.map((v) => v.id));
  let id = 1;
  while (used.has(id)) id++;
  const v = defaultsOf(kind);
  Object.assign(v, {
    id,
    version: VEHICLE_FILE_VERSION,
    name: `New ${vehicleTypeLabel(kind)} ${id}`,
    isWarpable: true,
    physicalRadius: 0,
    triggerRadius: 0,
    radarPrize: -1,
    energyMax: -1,
    energyRate: -1,
    energyMin: -1,
    throwTime: -1,
    allowWeapons: -1,
    style1BallFriction: -1,
    friendlyRadarColor: -1,
    enemyRadarColor: -1,
    terrainModifiers: new Array(16).fill(-1),
    style1LowFireAngle: 45,
    style1HighFireAngle: 45,
    style1KeyAssignment: 1,
    style2BallFriction: 1,
    displayOnFriendlyRadar: 1,
    displayOnEnemyRadar: 1,
  });
  if (kind === VehicleType.Car) {
    Object.assign(v, { thrustEffectSpeed: 4000, thrustWhileFlying: 1, rotateWhileFlying: 1, catchLipPercent: 1000, thrustDelay: 10, thrustOffsetDelay: 24 });
    (v.soundIdle as Row).blobName = "";
  }
  return v;
}

export const findVehicleSummary = (file: VehicleFile, id: number) => file.items.find((s) => s.id === id);
export const findVehicleById = (file: VehicleFile, id: number) => file.vehicles.find((v) => v.id === id);
