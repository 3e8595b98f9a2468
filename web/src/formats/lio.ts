// ".lio" level object files: one comma-separated line per door, switch, flag, warp field,
// hide, portal, sound, text label, parallax layer or nested object file.

export const LioType = {
  Door: 1,
  Switch: 2,
  Flag: 3,
  WarpField: 4,
  Hide: 5,
  Portal: 6,
  Sound: 7,
  Text: 8,
  Parallax: 9,
  Nested: 10,
} as const;
export type LioTypeValue = (typeof LioType)[keyof typeof LioType];

export const LIO_TYPE_NAMES: Record<number, string> = {
  1: "door",
  2: "switch",
  3: "flag",
  4: "warpfield",
  5: "hide",
  6: "portal",
  7: "sound",
  8: "text",
  9: "parallax",
  10: "nested",
};

export const LIO_TYPE_COLORS: Record<number, number> = {
  1: 0xff4444,
  2: 0xff8800,
  3: 0xffff00,
  4: 0x8800ff,
  5: 0x00ff00,
  6: 0x4488ff,
  7: 0x00ffff,
  8: 0xffffff,
  9: 0xff00ff,
  10: 0x888888,
};

export interface LioGraphic {
  blobName: string;
  blobId: string;
  lightPermutation: number;
  paletteOffset: number;
  hue: number;
  saturation: number;
  value: number;
  animationTime: number;
}

export interface LioSound {
  blobName: string;
  blobId: string;
  simultaneous: number;
  unknown: number;
}

export interface LioGeneral {
  type: number;
  version: string;
  id: number;
  name: string;
  offsetX: number;
  offsetY: number;
  width: number;
  height: number;
  relativeId: number;
  huntFrequency: number;
}

/** The kind's fields by name; groups are nested records, repeated values arrays. */
export type LioTypeData = Record<string, unknown> & { rawFields?: string[] };

export interface LioEntry {
  general: LioGeneral;
  typeData: LioTypeData;
  rawLine: string;
}

// ---- field tables -----------------------------------------------------------------------

type FieldSpec =
  | { k: "num"; name: string; def?: number }
  | { k: "text"; name: string } // written quoted
  | { k: "blob"; name: string } // sprite or sound name: bare, "None" when empty
  | { k: "nums"; name: string; count: number }
  | { k: "graphic"; name: string }
  | { k: "sound"; name: string; width: 3 | 4 };

const num = (name: string, def = 0): FieldSpec => ({ k: "num", name, def });
const nums = (...names: string[]) => names.map((n) => num(n));
const text = (name: string): FieldSpec => ({ k: "text", name });
const blob = (name: string): FieldSpec => ({ k: "blob", name });
const graphic = (name: string): FieldSpec => ({ k: "graphic", name });
const sound = (name: string, width: 3 | 4 = 4): FieldSpec => ({ k: "sound", name, width });

const KIND_FIELDS: Record<number, FieldSpec[]> = {
  [LioType.Door]: [
    ...nums("relativePhysicsTileX", "relativePhysicsTileY", "physicsWidth", "physicsHeight", "openOdds"),
    ...nums("linkedDoorId", "initialState", "inverseState"),
    graphic("graphic"),
    sound("openSound"),
    sound("closeSound"),
  ],
  [LioType.Switch]: [
    num("switchState"),
    { k: "nums", name: "doorIds", count: 16 },
    ...nums("switchDelay", "ammoId", "useAmmoAmount", "useEnergyAmount", "autoCloseDelay"),
    text("skillLogic"),
    ...nums("frequency", "ammoOverridesLogic", "ammoOverridesFrequency", "frequencyOverridesAmmo"),
    ...nums("frequencyOverridesLogic", "logicOverridesAmmo", "logicOverridesFrequency"),
    graphic("switchGraphic"),
    blob("switchSoundBlobName"),
    blob("switchSoundBlobId"),
    num("switchSoundSimultaneous"),
  ],
  [LioType.Flag]: [
    ...nums("oddsOfAppearance", "minPlayerCount", "maxPlayerCount"),
    ...nums("playerVisFriendly", "playerVisEnemy", "playerVisUnowned", "spectatorVisOwned", "spectatorVisUnowned"),
    ...nums("losFriendly", "losEnemy", "losUnowned"),
    ...nums("flagCarriable", "flagOwnedWhenCarried", "flagOwnedWhenDropped", "dropDelay", "dropDelayReset"),
    ...nums("dropRadius", "transferMode"),
    ...nums("periodicPoints", "periodicExperience", "periodicCash", "pickupDelay"),
    ...nums("ownerRadius", "ownerHealRate", "ownerEnergyRate", "ownerRepairRate", "ownerShieldPercent"),
    ...nums("flagGraphicRow", "turretGroupId", "flagRelativeId"),
    text("skillLogic"),
    { k: "nums", name: "terrain", count: 16 },
    ...nums("nonOwnerRadius", "nonOwnerHealRate", "nonOwnerEnergyRate", "nonOwnerRepairRate", "nonOwnerShieldPercent"),
    graphic("graphic"),
    sound("captureSound"),
    sound("dropSound", 3),
  ],
  [LioType.WarpField]: [
    ...nums("minPlayerCount", "maxPlayerCount", "minPlayersInArea", "maxPlayersInArea", "warpGroup", "warpMode"),
    num("warpModeParameter"),
    text("skillLogic"),
  ],
  [LioType.Hide]: [
    ...nums("initialCount", "attemptDelay", "succeedDelay", "probability"),
    ...nums("minPlayers", "maxPlayers", "minPlayerDistance", "maxPlayerDistance", "maxTypeInArea", "maxTypeInLevel"),
    ...nums("hideId", "hideQuantity", "hideTurretGroup"),
    text("hideAnnounce"),
    num("hideRelativeId"),
    ...nums("assignFrequency", "clumpRadius", "clumpQuantity"),
    num("turretSwitchedFrequency", -2),
    ...nums("turretInverseState", "rtsStateNumber"),
  ],
  [LioType.Portal]: [
    num("frequency", -1),
    num("destinationWarpGroup"),
    text("skillLogic"),
    num("damageIgnoreTime", 100),
    ...nums("reuseDelay", "gravity"),
    graphic("portalGraphic"),
    graphic("radarGraphic"),
    blob("portalSoundBlobName"),
    blob("portalSoundBlobId"),
    num("portalSoundSimultaneous"),
  ],
  [LioType.Sound]: [
    num("frequency", -1),
    num("playOdds", 1000),
    num("triggerOnEntry", 1),
    num("triggerDelay", 500),
    num("soundVolume", 1),
    num("minPlayerCount"),
    num("maxPlayerCount", 1000),
    num("inactiveFrame", -1),
    graphic("graphic"),
    blob("soundBlobName"),
    blob("soundBlobId"),
    num("simultaneous", 1),
  ],
  [LioType.Text]: [num("color"), num("frequency", -1), text("text")],
  [LioType.Parallax]: nums("scrollSpeedX", "scrollSpeedY", "unknown1", "unknown2"),
  [LioType.Nested]: [text("nestedFile")],
};

const GRAPHIC_NUMBERS = ["lightPermutation", "paletteOffset", "hue", "saturation", "value", "animationTime"] as const;
/** Kinds that keep every field from 10 on, for fields the model does not know. */
const KEEPS_RAW = new Set<number>([LioType.Flag, LioType.Parallax, LioType.Nested]);
const FLAG_MODEL_END = 77;

// ---- field splitting --------------------------------------------------------------------

interface SplitField {
  value: string;
  raw: string;
}

/** Splits on commas outside double quotes; "" inside quotes is one quote; a quote discards what came before it. */
function splitFields(line: string): SplitField[] {
  const fields: SplitField[] = [];
  let value = "";
  let rawStart = 0;
  let inQuotes = false;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (inQuotes) {
      if (ch === '"') {
        if (line[i + 1] === '"') {
          value += '"';
          i++;
        } else {
          inQuotes = false;
        }
      } else {
        value += ch;
      }
    } else if (ch === '"') {
      inQuotes = true;
      value = "";
    } else if (ch === ",") {
      fields.push({ value: value.trim(), raw: line.slice(rawStart, i).trim() });
      value = "";
      rawStart = i + 1;
    } else {
      value += ch;
    }
  }
  fields.push({ value: value.trim(), raw: line.slice(rawStart).trim() });
  return fields;
}

function readNumber(field: string | undefined, def: number): number {
  if (field === undefined || field === "" || field === "None") return def;
  const n = Number(field);
  return Number.isFinite(n) ? n : def;
}

function readText(field: string | undefined, def: string): string {
  return field === undefined || field === "None" ? def : field;
}

const quote = (s: string) => `"${String(s ?? "").replace(/"/g, '""')}"`;
const bare = (s: string | undefined) => (s ? String(s) : "None");
const plain = (n: unknown) => String(Math.trunc(Number(n) || 0));

function defaultGraphic(): LioGraphic {
  return {
    blobName: "None",
    blobId: "None",
    lightPermutation: 0,
    paletteOffset: 0,
    hue: 0,
    saturation: 0,
    value: 0,
    animationTime: 0,
  };
}

function defaultSound(): LioSound {
  return { blobName: "None", blobId: "None", simultaneous: 0, unknown: 0 };
}

function readKind(specs: FieldSpec[], values: string[]): LioTypeData {
  const data: LioTypeData = {};
  let at = 10;
  const next = () => values[at++];
  for (const spec of specs) {
    switch (spec.k) {
      case "num":
        data[spec.name] = readNumber(next(), spec.def ?? 0);
        break;
      case "text":
        data[spec.name] = readText(next(), "");
        break;
      case "blob":
        data[spec.name] = readText(next(), "None");
        break;
      case "nums":
        data[spec.name] = Array.from({ length: spec.count }, () => readNumber(next(), 0));
        break;
      case "graphic": {
        const g = defaultGraphic();
        g.blobName = readText(next(), "None");
        g.blobId = readText(next(), "None");
        for (const key of GRAPHIC_NUMBERS) g[key] = readNumber(next(), 0);
        data[spec.name] = g;
        break;
      }
      case "sound": {
        const s = defaultSound();
        s.blobName = readText(next(), "None");
        s.blobId = readText(next(), "None");
        s.simultaneous = readNumber(next(), 0);
        if (spec.width === 4) s.unknown = readNumber(next(), 0);
        data[spec.name] = s;
        break;
      }
    }
  }
  return data;
}

function writeKind(specs: FieldSpec[], data: LioTypeData): string[] {
  const out: string[] = [];
  for (const spec of specs) {
    const v = data[spec.name];
    switch (spec.k) {
      case "num":
        out.push(plain(v ?? spec.def ?? 0));
        break;
      case "text":
        out.push(quote((v as string) ?? ""));
        break;
      case "blob":
        out.push(bare(v as string));
        break;
      case "nums": {
        const list = (v as number[]) ?? [];
        for (let i = 0; i < spec.count; i++) out.push(plain(list[i] ?? 0));
        break;
      }
      case "graphic": {
        const g = (v as LioGraphic) ?? defaultGraphic();
        out.push(bare(g.blobName), bare(g.blobId), ...GRAPHIC_NUMBERS.map((key) => plain(g[key])));
        break;
      }
      case "sound": {
        const s = (v as LioSound) ?? defaultSound();
        out.push(bare(s.blobName), bare(s.blobId), plain(s.simultaneous));
        if (spec.width === 4) out.push(plain(s.unknown));
        break;
      }
    }
  }
  return out;
}

// ---- the parser -------------------------------------------------------------------------

export class LIOParser {
  static parse(text: string): LioEntry[] {
    const entries: LioEntry[] = [];
    for (const rawLine of text.split(/\r?\n/)) {
      const line = rawLine.trim();
      if (line === "") continue;
      try {
        const entry = LIOParser.parseLine(line);
        if (entry) entries.push(entry);
      } catch (err) {
        console.warn("Failed to parse LIO line:", line, err);
      }
    }
    return entries;
  }

  static parseLine(line: string): LioEntry | null {
    const fields = splitFields(line);
    if (fields.length < 10) return null;
    const values = fields.map((f) => f.value);
    const type = readNumber(values[0], 0);
    if (!Number.isInteger(type) || type < 1 || type > 10) {
      console.warn("Unknown LIO type:", values[0]);
      return null;
    }
    const general: LioGeneral = {
      type,
      version: values[1],
      id: readNumber(values[2], 0),
      name: readText(values[3], ""),
      offsetX: readNumber(values[4], 0),
      offsetY: readNumber(values[5], 0),
      width: readNumber(values[6], 0),
      height: readNumber(values[7], 0),
      relativeId: readNumber(values[8], 0),
      huntFrequency: readNumber(values[9], 0),
    };
    const typeData = readKind(KIND_FIELDS[type], values);
    if (KEEPS_RAW.has(type)) typeData.rawFields = fields.slice(10).map((f) => f.raw);
    return { general, typeData, rawLine: line };
  }

  static serialize(entries: LioEntry[]): string {
    return entries.map((e) => LIOParser.serializeLine(e)).join("\n");
  }

  static serializeLine(entry: LioEntry): string {
    const g = entry.general;
    const common = [
      plain(g.type),
      String(g.version ?? ""),
      plain(g.id),
      quote(g.name ?? ""),
      ...[g.offsetX, g.offsetY, g.width, g.height, g.relativeId, g.huntFrequency].map(plain),
    ];
    const specs = KIND_FIELDS[g.type];
    if (!specs) return common.join(",");
    const raw = entry.typeData.rawFields ?? [];
    let kind: string[];
    if (g.type === LioType.Parallax || g.type === LioType.Nested) {
      kind = [...raw];
    } else if (g.type === LioType.Flag) {
      const model = writeKind(specs, entry.typeData);
      kind = [...model, ...raw.slice(FLAG_MODEL_END - 10)];
    } else {
      kind = writeKind(specs, entry.typeData);
      if (g.type === LioType.Portal) kind.push("0");
    }
    return [...common, ...kind].join(",");
  }

  static createEntry(
    type: number,
    id: number,
    name: string,
    offsetX: number,
    offsetY: number,
    width: number,
    height: number,
  ): LioEntry {
    const general: LioGeneral = {
      type,
      version: "v25",
      id,
      name,
      offsetX,
      offsetY,
      width,
      height,
      relativeId: 0,
      huntFrequency: 0,
    };
    const specs = KIND_FIELDS[type] ?? [];
    const typeData = readKind(specs, []);
    const graphicOf = (key: string) => typeData[key] as LioGraphic;
    const soundOf = (key: string) => typeData[key] as LioSound;
    switch (type) {
      case LioType.Door:
        Object.assign(typeData, { physicsWidth: 2, physicsHeight: 2 });
        Object.assign(graphicOf("graphic"), { blobName: "DOORS", blobId: "Metac" });
        break;
      case LioType.Flag:
        Object.assign(typeData, {
          oddsOfAppearance: 1000,
          maxPlayerCount: 300,
          playerVisFriendly: 3,
          playerVisEnemy: 3,
          playerVisUnowned: 3,
          spectatorVisOwned: 3,
          spectatorVisUnowned: 3,
          flagCarriable: 1,
          flagOwnedWhenCarried: 1,
          flagOwnedWhenDropped: 1,
          dropDelay: 4500,
          dropDelayReset: 4500,
          flagGraphicRow: 1,
          terrain: new Array(16).fill(1),
        });
        Object.assign(graphicOf("graphic"), { blobName: "ctf", blobId: "CTF_Flags", animationTime: 200 });
        Object.assign(soundOf("captureSound"), { blobName: "bongs", blobId: "Captured" });
        Object.assign(soundOf("dropSound"), { blobName: "sounds", blobId: "Wav00405" });
        break;
      case LioType.WarpField:
        Object.assign(typeData, { maxPlayerCount: 300, maxPlayersInArea: 300 });
        break;
      case LioType.Hide:
        Object.assign(typeData, {
          attemptDelay: 1000,
          probability: 1000,
          maxPlayers: 300,
          maxPlayerDistance: 99999,
          maxTypeInArea: 5,
          maxTypeInLevel: 99,
          hideQuantity: 1,
          assignFrequency: -1,
          turretSwitchedFrequency: -2,
        });
        break;
      case LioType.Portal:
        Object.assign(graphicOf("portalGraphic"), { blobName: "uiart", blobId: "warp" });
        Object.assign(typeData, { portalSoundBlobName: "uiwav", portalSoundBlobId: "warpin" });
        break;
      case LioType.Sound:
        break; // the table's defaults are the new sound's
      case LioType.Parallax:
      case LioType.Nested:
        typeData.rawFields = [];
        break;
    }
    if (type === LioType.Flag) typeData.rawFields = writeKind(specs, typeData);
    return { general, typeData, rawLine: "" };
  }

  static getNextId(entries: LioEntry[]): number {
    if (entries.length === 0) return 1;
    return entries.reduce((max, e) => Math.max(max, e.general.id), -Infinity) + 1;
  }
}
