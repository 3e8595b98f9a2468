// ".itm" item files: one comma-separated line per item; the first field is the kind, which
// decides what each later field means. The writer starts from the line as read and overwrites
// only the model's fields, so fields it does not understand survive.
import {
  contentLines,
  getPath,
  quoteText,
  readLeadingInt,
  readLeadingReal,
  readQuotedText,
  setPath,
  splitQuotedFields,
  writeInt,
  type Row,
} from "./fieldPath";

export const ItemType = {
  Multi: 1,
  Ammo: 4,
  Projectile: 6,
  VehicleMaker: 7,
  MultiUse: 8,
  Repair: 11,
  Control: 12,
  Utility: 13,
  ItemMaker: 14,
  Upgrade: 15,
  Skill: 16,
  Warp: 17,
  Nested: 18,
} as const;

const TYPE_LABELS: Record<number, string> = {
  1: "Multi",
  4: "Ammo",
  6: "Projectile",
  7: "Vehicle Maker",
  8: "Multi-Use",
  11: "Repair",
  12: "Control",
  13: "Utility",
  14: "Item Maker",
  15: "Upgrade",
  16: "Skill",
  17: "Warp",
  18: "Nested",
};

export const PickupMode = { Manual: 0, ManualAutoAll: 1, ManualAutoNeed: 2, AutoAll: 3, AutoNeed: 4, AutoHaveNone: 5 } as const;
export const PICKUP_MODE_LABELS = [
  "Manual",
  "Manual — takes all",
  "Manual — takes needed",
  "Auto All (walkover)",
  "Auto Need (walkover)",
  "Auto if Have None (walkover)",
];
export const WarpMode = { RandomWarp: 0, WarpTeam: 1, WarpAnyone: 2, SummonTeam: 3, SummonAnyone: 4, Portal: 5, Lio: 6 } as const;
export const WARP_MODE_LABELS = ["Random Warp", "Warp Team", "Warp Anyone", "Summon Team", "Summon Anyone", "Portal", "LIO"];
export const StartMode = { Off: 0, On: 1, AlwaysOn: 2 } as const;
export const START_MODE_LABELS = ["Off", "On", "Always On"];
export const DEATH_MODE_LABELS = ["None", "Disappear", "Explode"];

export interface ItemGraphic {
  blobName: string;
  blobId: string;
  lightPermutation: number;
  paletteOffset: number;
  hue: number;
  saturation: number;
  value: number;
  animationTime: number;
}

export interface ItemSound {
  blobName: string;
  blobId: string;
  maxSimultaneous: number;
}

/** An item record: `_rawValues`, `itemType` and the fields of its kind (see the tables below). */
export interface Item extends Row {
  _rawValues: string[];
  itemType: number;
  version: number;
  id: number;
  name: string;
  [field: string]: unknown;
}

export interface ItemFile {
  items: Item[];
  filePath: string;
}

// ---- field tables -------------------------------------------------------------------------

type Kind = "n" | "r" | "f" | "t" | "b" | "v"; // number, real, flag, text, bare name, version
type Spec = readonly [at: number, path: string, kind: Kind];

const numbers = (at: number, ...names: string[]): Spec[] => names.map((n, i) => [at + i, n, "n"]);
const flag = (at: number, name: string): Spec => [at, name, "f"];
const text = (at: number, name: string): Spec => [at, name, "t"];
const array = (at: number, name: string, count: number): Spec[] =>
  Array.from({ length: count }, (_, i): Spec => [at + i, `${name}.${i}`, "n"]);
const graphic = (at: number, name: string): Spec[] => [
  [at, `${name}.blobName`, "b"],
  [at + 1, `${name}.blobId`, "b"],
  ...numbers(at + 2, ...["lightPermutation", "paletteOffset", "hue", "saturation", "value", "animationTime"].map((f) => `${name}.${f}`)),
];
const sound = (at: number, name: string): Spec[] => [
  [at, `${name}.blobName`, "b"],
  [at + 1, `${name}.blobId`, "b"],
  [at + 2, `${name}.maxSimultaneous`, "n"],
];
const records = (at: number, name: string, count: number, fields: [string, Kind][]): Spec[] =>
  Array.from({ length: count }, (_, k) =>
    fields.map(([f, kind], j): Spec => [at + k * fields.length + j, `${name}.${k}.${f}`, kind]),
  ).flat();

const COMMON: Spec[] = [
  [0, "itemType", "n"],
  [1, "version", "v"],
  [2, "id", "n"],
  text(3, "name"),
  text(4, "category"),
  text(5, "skillLogic"),
  text(6, "description"),
  [7, "weight", "r"],
  ...numbers(8, "buyPrice", "probability"),
  flag(10, "droppable"),
  ...numbers(11, "keyPreference", "recommended", "maxAllowed", "pickupMode", "sellPrice", "expireTimer", "radarColor"),
  ...numbers(18, "prizeBountyPoints", "relativeID", "heldCategoryType", "pruneDropPercent", "pruneOdds"),
  ...graphic(23, "iconGraphic"),
];

const WEAPON: Spec[] = [
  ...numbers(31, "ammoID", "ammoUsedPerShot", "ammoCapacity", "requiredItemID", "requiredItemAmount"),
  ...array(36, "energyCostTerrain", 16),
  ...numbers(52, "secondShotEnergy", "secondShotTimeout", "fireDelay", "fireDelayOther", "maxFireDelay", "entryFireDelay"),
  ...numbers(58, "reloadDelayNormal", "reloadDelayPartial", "reloadDelayAsync", "reloadDelayAsyncPartial"),
  ...numbers(62, "routeRange", "routeRotationalRange"),
  flag(65, "routeFriendly"),
  ...numbers(66, "recoilHorizontal", "recoilVertical", "prefireDelay", "reliability", "reliabilityFireDelay"),
  ...graphic(71, "prefireGraphic"),
  ...sound(79, "prefireSound"),
  flag(83, "movementCancelsPrefire"),
  flag(84, "notifyOthersOfPrefire"),
  [85, "cashCost", "n"],
  flag(86, "useWhileCarryingBall"),
  flag(87, "useWhileCarryingFlag"),
  ...numbers(88, "soccerThrow", "soccerBallFriction", "soccerBallSpeed", "soccerLowFireAngle", "soccerHighFireAngle"),
];

const DAMAGE_TYPES = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Energy"];

const KIND_FIELDS: Record<number, Spec[]> = {
  [ItemType.Multi]: [
    ...numbers(31, "cashReward", "energyReward", "healthReward", "repairReward", "experienceReward"),
    ...array(36, "slots", 17),
    [53, "expandRadius", "n"],
  ],
  [ItemType.Ammo]: [],
  [ItemType.Projectile]: [
    ...numbers(93, "horizontalFriction", "inheritedSpeed", "inheritZSpeed", "startHeightAdjust", "lowRotationAngle"),
    ...numbers(98, "highRotationAngle", "lowFireAngle", "highFireAngle", "muzzleVelocity", "gravityAcceleration"),
    ...numbers(103, "horizontalBounceSpeed", "bounceCount", "floorBounceVerticalSpeed", "floorBounceHorizontalSpeed"),
    ...numbers(107, "floorBounceCount", "proximityRadius", "triggerWeight"),
    ...numbers(110, "aliveTime", "rotationalStartTime", "rotationalEndTime", "rotationalSpeed", "rotationalAcceleration"),
    ...numbers(115, "inactiveTime", "damageMode", "damageAccessible", "triggerMode", "trailDelay"),
    ...numbers(120, "explosionRecoilRadius", "explosionRecoilVehicle", "explosionRecoilVehicleVertical"),
    ...numbers(123, "explosionRecoilIgnoreTime", "explosionRecoilWeapon", "explosionRecoilWeaponDuration"),
    ...numbers(126, "explosionRecoilVehicleAbsolute", "explosionRecoilWeaponAbsolute", "explosionRecoilDirectionPercent"),
    ...numbers(129, "explosionScreenShakeAmount", "maxLiveCategoryCode", "maxLivePerPlayer", "maxLivePerTeam"),
    ...numbers(133, "maxLivePerLevel", "antiEffectsRadius", "antiEffectsRecharge", "antiEffectsFire", "antiEffectsThrust"),
    ...numbers(138, "antiEffectsRotate", "antiEffectsBallPickupDuration", "antiEffectsBallThrowDuration"),
    ...numbers(141, "preventPointBlank", "explodeItem", "repairItemId"),
    ...numbers(145, "projectileRadarMode", "damageEventRadius"),
    text(147, "damageEventString"),
    [148, "portalGravity", "n"],
    [150, "vehicleGravity", "n"],
    ...DAMAGE_TYPES.flatMap((type, i) =>
      numbers(151 + i * 4, ...["Radius", "Inner", "Outer", "Mode"].map((f) => `damage${type}${f}`)),
    ),
    ...graphic(175, "fireGraphic"),
    ...graphic(183, "projectileGraphic"),
    ...graphic(191, "shadowGraphic"),
    ...graphic(199, "trailGraphic"),
    ...graphic(207, "explosionGraphic"),
    ...sound(215, "firingSound"),
    ...sound(219, "explosionSound"),
    ...sound(223, "bounceSound"),
  ],
  [ItemType.VehicleMaker]: [[93, "vehicleID", "n"]],
  [ItemType.MultiUse]: [
    ...sound(93, "firingSound"),
    ...records(97, "children", 32, [
      ["itemID", "n"],
      ["deltaX", "n"],
      ["deltaY", "n"],
      ["deltaZ", "n"],
      ["deltaAngle", "n"],
      ["linkMode", "n"],
    ]),
  ],
  [ItemType.Repair]: [
    ...numbers(93, "repairType", "repairAmount", "repairPercent", "repairKillPotential", "repairDistance", "repairTime"),
    flag(99, "repairSelf"),
    ...graphic(100, "repairGraphic"),
    ...sound(108, "repairSound"),
  ],
  [ItemType.Control]: [...numbers(93, "controlDistance", "controlTime"), ...graphic(95, "effectGraphic"), ...sound(103, "firingSound")],
  [ItemType.Utility]: [
    ...numbers(31, "maxSlotted", "maxSlottedCategoryCode", "extraCapacity", "rechargeRate"),
    ...numbers(35, "stealthDistance", "cloakDistance", "antiStealthDistance", "antiCloakDistance", "antiWarpDistance"),
    ...numbers(40, "stealthDistanceTime", "cloakDistanceTime"),
    ...numbers(42, "vehicleTopSpeed", "vehicleHyperTopSpeed", "vehicleThrust", "vehicleRotate", "soccerThrowTimer", "startMode"),
    ...sound(48, "activateSound"),
    ...DAMAGE_TYPES.flatMap((type, i) => numbers(52 + i * 2, `armor${type}SelfIgnore`, `armor${type}SelfReduction`)),
    ...numbers(124, "losDistance", "losAngle", "losXray", "losDistancePercent", "losAnglePercent", "combatAwareness"),
    ...numbers(130, "radarPrizeDistance", "normalWeight", "stopWeight", "strafeThrust", "forwardThrust", "reverseThrust"),
    [136, "soccerCatchRadius", "n"],
  ],
  [ItemType.ItemMaker]: numbers(93, "itemMakerItemID", "itemMakerQuantity"),
  [ItemType.Upgrade]: records(31, "upgradePairs", 16, [
    ["inputItemID", "n"],
    ["outputItemID", "n"],
  ]),
  [ItemType.Skill]: records(31, "skillPairs", 16, [
    ["logic", "t"],
    ["skillID", "n"],
  ]),
  [ItemType.Warp]: [
    ...numbers(93, "warpMode", "warpGroup"),
    ...numbers(96, "warpAreaEffectRadius", "warpAccuracyRadius", "warpPortalTime"),
    flag(99, "warpAllowSummonBall"),
    flag(100, "warpAllowSummonFlag"),
    ...graphic(101, "warpGraphic"),
    ...sound(109, "warpSound"),
  ],
};

const NESTED_FIELDS: Spec[] = [
  [0, "id", "n"],
  [1, "version", "v"],
  [2, "nestedItemID", "n"],
  text(3, "name"),
  text(4, "location"),
];

const WEAPON_KINDS = new Set<number>([
  ItemType.Projectile,
  ItemType.VehicleMaker,
  ItemType.MultiUse,
  ItemType.Repair,
  ItemType.Control,
  ItemType.ItemMaker,
  ItemType.Warp,
]);

const NEW_LINE_LENGTH: Record<number, number> = {
  1: 54,
  4: 31,
  6: 227,
  7: 94,
  8: 289,
  11: 112,
  12: 107,
  13: 137,
  14: 95,
  15: 63,
  16: 63,
  17: 113,
  18: 5,
};

export const isWeaponKind = (kind: number) => WEAPON_KINDS.has(kind);

function specsOf(kind: number): Spec[] {
  if (kind === ItemType.Nested) return NESTED_FIELDS;
  return [...COMMON, ...(WEAPON_KINDS.has(kind) ? WEAPON : []), ...(KIND_FIELDS[kind] ?? [])];
}

function readValue(field: string | undefined, kind: Kind): unknown {
  switch (kind) {
    case "n":
    case "v":
      return readLeadingInt(field);
    case "r":
      return readLeadingReal(field);
    case "f":
      return readLeadingInt(field) !== 0;
    case "t":
    case "b":
      return readQuotedText(field);
  }
}

function writeValue(value: unknown, kind: Kind): string {
  switch (kind) {
    case "n":
      return writeInt(value);
    case "v":
      return `v${writeInt(value)}`;
    case "r": {
      const n = Number(value);
      return value === "" || value === undefined || !Number.isFinite(n) ? "0" : String(n);
    }
    case "f":
      return value ? "1" : "0";
    case "t":
      return quoteText(value);
    case "b":
      return value === undefined || value === null ? "" : String(value);
  }
}

// ---- reading and writing ------------------------------------------------------------------

function itemFromFields(fields: string[]): Item | null {
  if (fields.length < 5) return null;
  const kind = readLeadingInt(fields[0]);
  if (!(kind in TYPE_LABELS)) return null;
  const item = { _rawValues: fields, itemType: kind } as Item;
  for (const [at, path, k] of specsOf(kind)) setPath(item, path, readValue(fields[at], k));
  item.itemType = kind;
  if (kind === ItemType.Nested) {
    for (const key of ["category", "skillLogic", "description"]) item[key] = "";
  } else {
    const icon = item.iconGraphic as ItemGraphic;
    item.graphicBlobName = icon.blobName;
    item.graphicBlobId = icon.blobId;
    item.graphicHue = icon.hue;
    item.graphicSaturation = icon.saturation;
    item.graphicValue = icon.value;
    item.useAmmoID = WEAPON_KINDS.has(kind) ? item.ammoID : 0;
  }
  return item;
}

export function parseItemFile(text: string, path = ""): ItemFile {
  const items: Item[] = [];
  for (const line of contentLines(text)) {
    const item = itemFromFields(splitQuotedFields(line));
    if (item) items.push(item);
  }
  return { items, filePath: path };
}

export function serializeItem(item: Item): string {
  const kind = item.itemType;
  const raw = item._rawValues ?? [];
  const out = [...raw];
  const multiKeepsRadius = kind === ItemType.Multi && (raw.length > 53 || Number(item.expandRadius) !== 0);
  for (const [at, path, k] of specsOf(kind)) {
    if (kind === ItemType.Multi && at === 53 && !multiKeepsRadius) continue;
    out[at] = writeValue(getPath(item, path), k);
  }
  for (let i = 0; i < out.length; i++) if (out[i] === undefined) out[i] = "0";
  // A nested line's first field is its kind; writing the record's id there would turn it into another kind.
  if (kind === ItemType.Nested) out[0] = String(ItemType.Nested);
  if (kind === ItemType.MultiUse) {
    const slotsRead = Math.max(0, Math.floor((raw.length - 97) / 6));
    const children = (item.children as { itemID: number }[] | undefined) ?? [];
    let highest = -1;
    children.forEach((c, k) => {
      if (c && Number(c.itemID) !== 0) highest = k;
    });
    const count = Math.min(32, Math.max(slotsRead, highest + 1));
    out.length = 97 + 6 * count;
  }
  return out.join(",");
}

export function serializeItemFile(file: ItemFile): string {
  return file.items.map((i) => serializeItem(i) + "\r\n").join("");
}

export function createItem(kind: number, existing: readonly Item[]): Item {
  const length = NEW_LINE_LENGTH[kind];
  if (length === undefined) throw new Error(`Unknown item type: ${kind}`);
  const used = new Set(existing.map((i) => i.id));
  let id = 1;
  while (used.has(id)) id++;
  const line = new Array(length).fill("0");
  line[0] = String(kind);
  const item = itemFromFields(line)!;
  if (kind === ItemType.Nested) {
    Object.assign(item, { id, version: 0, name: "New Nested", location: "" });
  } else {
    Object.assign(item, { id, version: 56, name: `New ${TYPE_LABELS[kind]}`, category: "", skillLogic: "", description: "" });
    for (const g of ["iconGraphic", "prefireGraphic", "fireGraphic", "projectileGraphic", "shadowGraphic", "trailGraphic", "explosionGraphic", "repairGraphic", "effectGraphic", "warpGraphic"]) {
      const group = item[g] as ItemGraphic | undefined;
      if (group) Object.assign(group, { blobName: "", blobId: "" });
    }
    for (const s of ["prefireSound", "firingSound", "explosionSound", "bounceSound", "repairSound", "activateSound", "warpSound"]) {
      const group = item[s] as ItemSound | undefined;
      if (group) Object.assign(group, { blobName: "", blobId: "" });
    }
    for (const pair of (item.skillPairs as { logic: string }[] | undefined) ?? []) pair.logic = "";
    Object.assign(item, { graphicBlobName: "", graphicBlobId: "" });
  }
  item._rawValues = splitQuotedFields(serializeItem(item));
  return item;
}

// ---- helpers ------------------------------------------------------------------------------

export const itemTypeLabel = (kind: number) => TYPE_LABELS[kind] ?? "Unknown";
export const findItemById = (file: ItemFile, id: number) => file.items.find((i) => i.id === id);
export const itemIdOf = (item: Item) => item.id;
export const itemNameOf = (item: Item) => item.name;

export function itemReferences(item: Item): number[] {
  const ids: number[] = [];
  const add = (v: unknown) => {
    const n = Number(v);
    if (n > 0) ids.push(n);
  };
  const kind = item.itemType;
  if (kind === ItemType.Nested) add(item.nestedItemID);
  if (WEAPON_KINDS.has(kind)) {
    add(item.ammoID);
    add(item.requiredItemID);
  }
  if (kind === ItemType.MultiUse) for (const c of (item.children as { itemID: number }[]) ?? []) add(c?.itemID);
  if (kind === ItemType.ItemMaker) add(item.itemMakerItemID);
  if (kind === ItemType.Upgrade) {
    for (const p of (item.upgradePairs as { inputItemID: number; outputItemID: number }[]) ?? []) {
      add(p?.inputItemID);
      add(p?.outputItemID);
    }
  }
  return [...new Set(ids)].filter((id) => id !== item.id);
}

const BLUE_CAPABLE = new Set<number>([
  ItemType.Projectile,
  ItemType.MultiUse,
  ItemType.Repair,
  ItemType.Control,
  ItemType.VehicleMaker,
  ItemType.ItemMaker,
  ItemType.Warp,
]);

export function itemColorCategory(item: Item): "green" | "blue" | "yellow" | "white" {
  const kind = item.itemType;
  if (kind === ItemType.Nested || kind === ItemType.Ammo) return "white";
  if (kind === ItemType.Utility) return "yellow";
  if (BLUE_CAPABLE.has(kind) && Number(item.ammoID) !== 0 && item.ammoID === item.id) return "blue";
  return "green";
}

const COLOR_RANK = { green: 0, blue: 1, yellow: 2, white: 3 } as const;
const COLOR_HEX = { green: "#00ff00", blue: "#00ffff", yellow: "#ffff00", white: "#ffffff" } as const;
export const itemColorRank = (item: Item) => COLOR_RANK[itemColorCategory(item)] ?? 4;
export const itemColorHex = (item: Item) => COLOR_HEX[itemColorCategory(item)] ?? "#888888";
