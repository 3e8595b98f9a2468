// ".rpg" skill files (skills and classes a player can buy) and the conversion of skill logic
// between its compact form (ids and operators) and readable names.
import { contentLines, quoteText, readLeadingInt, readQuotedText, splitQuotedFields, type Row } from "./fieldPath";

export const ResetSkills = { NoSkills: 0, AllSkills: 1, OnlySkills: 2, OnlyAttributes: 3 } as const;

export interface InventoryMutator {
  itemId: number;
  quantity: number;
}

export interface Skill extends Row {
  version: number;
  skillId: number;
  price: number;
  defaultVehicleId: number;
  resetSkills: number;
  resetInventory: boolean;
  inventoryMutators: InventoryMutator[];
  cashAdjustment: number;
  name: string;
  category: string;
  logic: string;
  description: string;
  blobName: string;
  blobId: string;
  _rawValues: string[];
}

export interface SkillFile {
  skills: Skill[];
  filePath: string;
}

const MUTATORS = 16;
const MIN_FIELDS = 40;
const NEW_LINE_FIELDS = 51;

function skillFromFields(fields: string[]): Skill {
  const optionalText = (i: number) => (fields.length > 41 ? readQuotedText(fields[i]) : "");
  return {
    version: readLeadingInt(fields[0]),
    skillId: readLeadingInt(fields[1]),
    price: readLeadingInt(fields[2]),
    defaultVehicleId: readLeadingInt(fields[3]),
    resetSkills: readLeadingInt(fields[4]),
    resetInventory: /^(1|true)$/i.test(readQuotedText(fields[5]).trim()),
    inventoryMutators: Array.from({ length: MUTATORS }, (_, k) => ({
      itemId: readLeadingInt(fields[6 + 2 * k]),
      quantity: readLeadingInt(fields[7 + 2 * k]),
    })),
    cashAdjustment: readLeadingInt(fields[38]),
    name: readQuotedText(fields[39]),
    category: readQuotedText(fields[40]),
    logic: optionalText(41),
    description: optionalText(42),
    blobName: optionalText(43),
    blobId: optionalText(44),
    _rawValues: fields,
  };
}

export function parseSkillFile(text: string, path = ""): SkillFile {
  const skills: Skill[] = [];
  for (const line of contentLines(text)) {
    const fields = splitQuotedFields(line);
    if (fields.length < MIN_FIELDS) continue;
    const skill = skillFromFields(fields);
    if (skill.skillId === 0 && skill.name === "" && skill.logic === "") continue;
    skills.push(skill);
  }
  return { skills, filePath: path };
}

const int = (n: unknown) => {
  const v = Math.round(Number(n));
  return Number.isFinite(v) ? String(v) : "0";
};

export function serializeSkill(skill: Skill): string {
  const out = [...(skill._rawValues ?? [])];
  out[0] = `v${int(skill.version)}`;
  out[1] = int(skill.skillId);
  out[2] = int(skill.price);
  out[3] = int(skill.defaultVehicleId);
  out[4] = int(skill.resetSkills);
  out[5] = skill.resetInventory ? "1" : "0";
  for (let k = 0; k < MUTATORS; k++) {
    const m = skill.inventoryMutators?.[k];
    out[6 + 2 * k] = int(m?.itemId ?? 0);
    out[7 + 2 * k] = int(m?.quantity ?? 0);
  }
  out[38] = int(skill.cashAdjustment);
  out[39] = quoteText(skill.name);
  out[40] = quoteText(skill.category);
  out[41] = quoteText(skill.logic);
  out[42] = quoteText(skill.description);
  out[43] = skill.blobName ?? "";
  out[44] = skill.blobId ?? "";
  for (let i = 0; i < out.length; i++) if (out[i] === undefined) out[i] = "0";
  return out.join(",");
}

export function serializeSkillFile(file: SkillFile): string {
  return file.skills.map(serializeSkill).join("\r\n");
}

export function createSkill(existing: readonly Skill[]): Skill {
  const used = new Set(existing.map((s) => s.skillId));
  let id = 1;
  while (used.has(id)) id++;
  const raw = new Array(NEW_LINE_FIELDS).fill("0");
  raw[0] = "v21";
  raw[39] = quoteText(`New Skill ${id}`);
  raw[40] = raw[41] = raw[42] = '""';
  raw[43] = raw[44] = "";
  return { ...skillFromFields(raw), skillId: id, defaultVehicleId: -1 };
}

export function groupSkillsByCategory(file: SkillFile): Map<string, Skill[]> {
  const groups = new Map<string, Skill[]>();
  for (const skill of file.skills) {
    const key = skill.category || "Uncategorized";
    let list = groups.get(key);
    if (!list) groups.set(key, (list = []));
    list.push(skill);
  }
  return groups;
}

export function humanizeSkillLogic(logic: string, file: SkillFile | null | undefined): string {
  if (!logic) return "";
  const names = new Map<number, string>();
  for (const s of file?.skills ?? []) if (!names.has(s.skillId)) names.set(s.skillId, s.name);
  return logic
    .replace(/([%@#])?(-?\d+)/g, (whole, prefix: string | undefined, n: string) => {
      if (prefix === "%") return `*ClassId = ${n}`;
      if (prefix === "@") return `*Experience >= ${n}`;
      if (prefix === "#") return `*Points >= ${n}`;
      return names.get(Number(n)) ?? whole;
    })
    .replace(/\|/g, " OR ")
    .replace(/&/g, " AND ")
    .replace(/!/g, "NOT ");
}

export function compileSkillLogic(text: string, file: SkillFile | null | undefined): string {
  if (!text) return "";
  let s = text
    .replace(/\*\s*ClassId\s*=\s*(\d+)/gi, "%$1")
    .replace(/\*\s*Experience\s*>=\s*(\d+)/gi, "@$1")
    .replace(/\*\s*Points\s*>=\s*(\d+)/gi, "#$1")
    .replace(/\s+OR\s+/gi, "|")
    .replace(/\s+AND\s+/gi, "&")
    .replace(/(^|[\s(!&|])NOT\s+/gi, "$1!");
  const byName = new Map<string, number>();
  for (const skill of file?.skills ?? []) byName.set(skill.name.toLowerCase(), skill.skillId);
  s = s
    .split(/([&|!()])/)
    .map((piece) => {
      const trimmed = piece.trim();
      if (trimmed === "" || /^[&|!()]$/.test(trimmed) || /^[%@#]?-?\d+$/.test(trimmed)) return piece;
      const id = byName.get(trimmed.toLowerCase());
      return id === undefined ? piece : String(id);
    })
    .join("");
  return s;
}
