// The item grid's columns and rules: which columns a kind adds, column filters, sorting, the
// cells a drag or Ctrl-click selects, and the item-reference picker's matches.
import { getPath, setPath } from "../../formats/fieldPath";
import { isWeaponKind, ItemType, type Item } from "../../formats/itm";
import { weightFromText, weightText } from "../../stores/itemEditorStore";
import { DAMAGE_KINDS, graphicFieldsOf, ITEM_SECTIONS, soundFieldsOf } from "./itemSections";

export type ColumnType = "text" | "number" | "item" | "flag" | "choice" | "weight" | "damage";

export interface GridColumn {
  field: string;
  label: string;
  type: ColumnType;
  editable: boolean;
  /** Graphic and sound columns come last. */
  group?: "graphics" | "sounds";
}

const col = (field: string, label: string, type: ColumnType = "number", editable = true): GridColumn => ({ field, label, type, editable });

export const BASE_COLUMNS: readonly GridColumn[] = [
  col("id", "ID", "number", false),
  col("name", "Name", "text", false),
  col("category", "Category", "text"),
  col("buyPrice", "Buy"),
  col("sellPrice", "Sell"),
  col("weight", "Weight", "weight"),
  col("maxAllowed", "Max"),
  col("pickupMode", "Pickup", "choice"),
  col("droppable", "Drop", "flag"),
  col("expireTimer", "Expire"),
];

const EXTENDED_COLUMNS: readonly GridColumn[] = [
  col("relativeID", "Relative ID"),
  col("prizeBountyPoints", "Bounty"),
  col("keyPreference", "Key Pref"),
  col("recommended", "Recommended"),
  col("radarColor", "Radar Color"),
  col("heldCategoryType", "Held Cat."),
  col("pruneDropPercent", "Prune Drop %"),
  col("pruneOdds", "Prune Odds"),
];

const typeOfField = (kind: string): ColumnType =>
  kind === "item" || kind === "vehicle" ? "item" : kind === "toggle" ? "flag" : kind === "choice" ? "choice" : kind === "text" || kind === "textarea" || kind === "logic" ? "text" : "number";

/** The plain fields of the sections a kind shows (no id, name or the common ones already there). */
function sectionColumns(ids: readonly string[]): GridColumn[] {
  return ITEM_SECTIONS.filter((s) => ids.includes(s.id)).flatMap((s) => (s.fields ?? []).map((f) => col(f.field, f.label, typeOfField(f.type.kind))));
}

const WEAPON_SECTIONS = ["ammo-req", "firing", "reload", "routing", "recoil-cost", "prefire", "carry-soccer"];
const KIND_SECTIONS: Record<number, string[]> = {
  [ItemType.Projectile]: ["proj-physics", "proj-timing", "proj-trail", "proj-anti", "proj-density"],
  [ItemType.Multi]: ["multi-rewards", "multi-slots"],
  [ItemType.Utility]: ["util-settings", "util-stealth", "util-vehicle", "util-los"],
  [ItemType.Repair]: ["repair-settings"],
  [ItemType.Warp]: ["warp-settings"],
  [ItemType.ItemMaker]: ["item-maker"],
  [ItemType.VehicleMaker]: ["veh-maker"],
};

function kindColumns(kind: number): GridColumn[] {
  const own = sectionColumns(KIND_SECTIONS[kind] ?? []);
  if (kind === ItemType.Projectile)
    for (const k of DAMAGE_KINDS)
      own.push(col(`damage${k}Radius`, `${k} Rad`), col(`damage${k}Inner`, `${k} In`, "damage"), col(`damage${k}Outer`, `${k} Out`, "damage"), col(`damage${k}Mode`, `${k} Mode`, "choice"));
  if (kind === ItemType.Utility)
    for (const k of DAMAGE_KINDS) own.push(col(`armor${k}SelfIgnore`, `${k} Ign`), col(`armor${k}SelfReduction`, `${k} Red%`));
  if (kind === ItemType.Upgrade)
    for (let i = 0; i < 16; i++) own.push(col(`upgradePairs.${i}.inputItemID`, `In ${i + 1}`, "item", false), col(`upgradePairs.${i}.outputItemID`, `Out ${i + 1}`, "item", false));
  return own;
}

/** The grid's columns: the common ten, and with a kind chosen its extended, weapon and own columns, graphics and sounds last. */
export function gridColumns(kind: number | null): GridColumn[] {
  if (kind === null) return [...BASE_COLUMNS];
  const seen = new Set(BASE_COLUMNS.map((c) => c.field));
  const middle = [...EXTENDED_COLUMNS, ...(isWeaponKind(kind) ? sectionColumns(WEAPON_SECTIONS) : []), ...kindColumns(kind)].filter((c) => {
    if (seen.has(c.field)) return false;
    seen.add(c.field);
    return true;
  });
  const media = [
    ...graphicFieldsOf(kind).flatMap(([label, field]): GridColumn[] => [
      { ...col(`${field}.blobName`, `${label} BLO`, "text"), group: "graphics" },
      { ...col(`${field}.blobId`, `${label} Sprite`, "text"), group: "graphics" },
    ]),
    ...soundFieldsOf(kind).flatMap(([label, field]): GridColumn[] => [
      { ...col(`${field}.blobName`, `${label} Snd BLO`, "text"), group: "sounds" },
      { ...col(`${field}.blobId`, `${label} Sound`, "text"), group: "sounds" },
    ]),
  ];
  return [...BASE_COLUMNS, ...middle, ...media];
}

export const cellValue = (item: Item, column: GridColumn): unknown => getPath(item, column.field);

/** A cell's text: weights and damage in whole units of a thousand, flags as true/false. */
export function cellText(item: Item, column: GridColumn): string {
  const v = cellValue(item, column);
  if (column.type === "weight") return weightText(Number(v) || 0);
  if (column.type === "damage") return String(Math.round((Number(v) || 0) / 1000));
  if (column.type === "flag") return v ? "true" : "false";
  return v === undefined || v === null ? "" : String(v);
}

/** The stored value of text typed into a cell, or undefined when it does not read as one. */
export function parseCell(column: GridColumn, text: string): unknown {
  const t = text.trim();
  switch (column.type) {
    case "text":
      return text;
    case "weight":
      return weightFromText(t);
    case "damage":
      return t !== "" && Number.isFinite(Number(t)) ? Math.round(Number(t) * 1000) : undefined;
    case "flag":
      return /^(true|1|yes)$/i.test(t) ? true : /^(false|0|no)$/i.test(t) ? false : undefined;
    default:
      return /^[-+]?\d+$/.test(t) ? Number(t) : undefined;
  }
}

const COMPARISONS: Record<string, (a: number, b: number) => boolean> = {
  ">=": (a, b) => a >= b,
  "<=": (a, b) => a <= b,
  "!=": (a, b) => a !== b,
  ">": (a, b) => a > b,
  "<": (a, b) => a < b,
  "=": (a, b) => a === b,
};

/**
 * Whether a cell passes its column's filter: text contains (ignoring case); numbers and item
 * references compare with > < >= <= = != (a bare number means =); flags match true or false;
 * choices one value. An empty or unreadable filter keeps every row.
 */
export function passesFilter(item: Item, column: GridColumn, filter: string): boolean {
  const f = filter.trim();
  if (f === "") return true;
  const value = cellValue(item, column);
  if (column.type === "text") return String(value ?? "").toLowerCase().includes(f.toLowerCase());
  if (column.type === "flag") {
    const wanted = parseCell(column, f);
    return wanted === undefined || Boolean(value) === wanted;
  }
  const m = /^(>=|<=|!=|>|<|=)?\s*([-+]?\d+(?:\.\d+)?)$/.exec(f);
  if (!m) return true;
  let target = Number(m[2]);
  if (column.type === "weight" || column.type === "damage") target = Math.round(target * 1000);
  const op = column.type === "choice" ? "=" : (m[1] ?? "=");
  return COMPARISONS[op](Number(value) || 0, target);
}

export interface GridSort {
  field: string;
  descending: boolean;
}

/** Rows passing every column filter, sorted by the chosen column (numbers by value), else by name. */
export function gridRows(items: readonly Item[], columns: readonly GridColumn[], filters: Readonly<Record<string, string>>, sort: GridSort | null): Item[] {
  const active = columns.filter((c) => (filters[c.field] ?? "").trim() !== "");
  const rows = items.filter((i) => active.every((c) => passesFilter(i, c, filters[c.field])));
  const column = sort ? columns.find((c) => c.field === sort.field) : undefined;
  const byName = (a: Item, b: Item) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" });
  if (!column) return rows.sort(byName);
  const text = column.type === "text";
  const sign = sort!.descending ? -1 : 1;
  return rows.sort((a, b) => {
    const x = cellValue(a, column);
    const y = cellValue(b, column);
    const c = text ? String(x ?? "").localeCompare(String(y ?? ""), undefined, { sensitivity: "base" }) : (Number(x) || 0) - (Number(y) || 0);
    return c !== 0 ? sign * c : byName(a, b);
  });
}

export interface GridCell {
  id: number;
  field: string;
}

const selectable = (c: GridColumn | undefined) => !!c && c.editable && c.field !== "id" && c.field !== "name";

/** The cells of a dragged rectangle: editable cells of the first cell's column type, never id or name. */
export function rectangleCells(rows: readonly Item[], columns: readonly GridColumn[], from: { row: number; col: number }, to: { row: number; col: number }): GridCell[] {
  const first = columns[from.col];
  if (!selectable(first)) return [];
  const [r0, r1] = [Math.min(from.row, to.row), Math.max(from.row, to.row)];
  const [c0, c1] = [Math.min(from.col, to.col), Math.max(from.col, to.col)];
  const cells: GridCell[] = [];
  for (let r = r0; r <= r1 && r < rows.length; r++)
    for (let c = c0; c <= c1; c++) if (selectable(columns[c]) && columns[c].type === first.type) cells.push({ id: rows[r].id, field: columns[c].field });
  return cells;
}

/** Ctrl-click: adds a cell of the selection's column, or starts a new selection elsewhere. */
export function addedCell(selection: readonly GridCell[], cell: GridCell, column: GridColumn): GridCell[] {
  if (!selectable(column)) return [];
  const sameColumn = selection.length > 0 && selection.every((c) => c.field === cell.field);
  if (!sameColumn) return [cell];
  return selection.some((c) => c.id === cell.id) ? [...selection] : [...selection, cell];
}

/** A commit to a cell inside a selection of several writes the value into each of them. */
export function cellsToWrite(selection: readonly GridCell[], cell: GridCell): GridCell[] {
  return selection.length > 1 && selection.some((c) => c.id === cell.id && c.field === cell.field) ? [...selection] : [cell];
}

export const REFERENCE_MATCH_LIMIT = 150;

/** Items an item-reference cell offers: non-Nested, name or id matching, by name, at most 150. */
export function referenceMatches(items: readonly Item[], term: string): Item[] {
  const t = term.trim().toLowerCase();
  return items
    .filter((i) => i.itemType !== ItemType.Nested && (t === "" || i.name.toLowerCase().includes(t) || String(i.id).includes(t)))
    .sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" }))
    .slice(0, REFERENCE_MATCH_LIMIT);
}

/** The top-level change that sets `path` of an item (a copy of the nested record or list it runs through). */
export function changesForPath(item: Item, path: string, value: unknown): Partial<Item> {
  const [head, ...rest] = path.split(".");
  if (rest.length === 0) return { [head]: value } as Partial<Item>;
  const copy = structuredClone(item[head] ?? (/^\d+$/.test(rest[0]) ? [] : {})) as Record<string, unknown>;
  setPath(copy, rest.join("."), value);
  return { [head]: copy } as Partial<Item>;
}
