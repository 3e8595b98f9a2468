// What the weapon-test panels edit: the selected item's child projectiles and display item, the
// chips' edit set, graphic merges, which panel shows, and frame-coalesced updates.

import type { ItemGraphic } from "../../formats/itm";

export type ItemRecord = Record<string, unknown> & { id: number; itemType: number; name?: string };
export type ItemPatch = Record<string, unknown>;
export type UpdateItem = (id: number, patch: ItemPatch) => void;

export const PROJECTILE = 6;
export const MULTI_USE = 8;
const NESTED = 18;

/** An item graphic as the item file holds it. */
export type GraphicRecord = ItemGraphic;

export interface ChildSlot {
  itemID: number;
  deltaX: number;
  deltaY: number;
  deltaZ: number;
  deltaAngle: number;
  linkMode: number;
}

export const LINK_MODES = ["None", "Disappear", "Explode"];
export const EMPTY_SLOT: Readonly<ChildSlot> = { itemID: 0, deltaX: 0, deltaY: 0, deltaZ: 0, deltaAngle: 0, linkMode: 0 };

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export const itemById = (items: readonly ItemRecord[], id: number) => items.find((i) => i.id === id && i.itemType !== NESTED);

/** The item's child slots, each read as numbers. */
export function childSlots(item: ItemRecord): ChildSlot[] {
  const raw = Array.isArray(item.children) ? (item.children as Record<string, unknown>[]) : [];
  return raw.map((c) => ({
    itemID: num(c?.itemID), deltaX: num(c?.deltaX), deltaY: num(c?.deltaY), deltaZ: num(c?.deltaZ), deltaAngle: num(c?.deltaAngle), linkMode: num(c?.linkMode),
  }));
}

/** A MultiUse item's child projectiles in slot order, each item once; none for other kinds. */
export function childProjectiles(item: ItemRecord, items: readonly ItemRecord[]): ItemRecord[] {
  if (item.itemType !== MULTI_USE) return [];
  const seen = new Set<number>();
  const out: ItemRecord[] = [];
  for (const slot of childSlots(item)) {
    if (slot.itemID === 0 || seen.has(slot.itemID)) continue;
    seen.add(slot.itemID);
    const child = itemById(items, slot.itemID);
    if (child?.itemType === PROJECTILE) out.push(child);
  }
  return out;
}

/** The item whose physics and damage the panels show: the projectile itself, or a MultiUse item's first child projectile. */
export function displayItem(item: ItemRecord, children: readonly ItemRecord[]): ItemRecord | null {
  if (item.itemType === PROJECTILE) return item;
  return children[0] ?? null;
}

/** The edit set after the child list changed: the ids still present, or all when none remains. */
export function keptEditSet(previous: readonly number[], children: readonly ItemRecord[]): number[] {
  const ids = children.map((c) => c.id);
  const kept = ids.filter((id) => previous.includes(id));
  return kept.length ? kept : ids;
}

/** A chip click: adds the child, or removes it while the set holds more than one. */
export function toggleChip(set: readonly number[], id: number, children: readonly ItemRecord[]): number[] {
  const next = set.includes(id) ? (set.length > 1 ? set.filter((x) => x !== id) : [...set]) : [...set, id];
  return children.map((c) => c.id).filter((c) => next.includes(c));
}

/** The item whose values the fields show: the first child of the edit set in list order. */
export const shownChild = (children: readonly ItemRecord[], set: readonly number[]) => children.find((c) => set.includes(c.id)) ?? null;

/** Where an edit of the physics or damage fields goes: the edit set's children, or the item itself. */
export function editTargets(item: ItemRecord, children: readonly ItemRecord[], set: readonly number[]): number[] {
  return children.length ? children.filter((c) => set.includes(c.id)).map((c) => c.id) : [item.id];
}

export function graphicOf(item: ItemRecord | undefined | null, field: string): GraphicRecord {
  const g = (item?.[field] ?? {}) as Partial<GraphicRecord>;
  return {
    blobName: typeof g.blobName === "string" ? g.blobName : "", blobId: typeof g.blobId === "string" ? g.blobId : "",
    lightPermutation: num(g.lightPermutation), paletteOffset: num(g.paletteOffset), hue: num(g.hue), saturation: num(g.saturation),
    value: num(g.value), animationTime: num(g.animationTime),
  };
}

/** The whole graphic record with a partial change merged in. */
export const mergedGraphic = (item: ItemRecord | undefined | null, field: string, change: Partial<GraphicRecord>): GraphicRecord => ({
  ...graphicOf(item, field),
  ...change,
});

export const PROJECTILE_TABS = [
  ["Fire", "fireGraphic"],
  ["Proj", "projectileGraphic"],
  ["Trail", "trailGraphic"],
  ["Explode", "explosionGraphic"],
  ["Shadow", "shadowGraphic"],
] as const;
export type GraphicTab = (typeof PROJECTILE_TABS)[number][0];
export const CHILD_TABS: readonly GraphicTab[] = ["Proj", "Trail", "Explode", "Shadow"];
export const tabField = (tab: GraphicTab) => PROJECTILE_TABS.find(([t]) => t === tab)![1];

/** A projectile's graphic change: the active tab, and with "Sync Proj + Trail" the other of those two (sliders only). */
export function projectileGraphicPatch(item: ItemRecord, tab: GraphicTab, change: Partial<GraphicRecord>, syncProjTrail: boolean): ItemPatch {
  const patch: ItemPatch = { [tabField(tab)]: mergedGraphic(item, tabField(tab), change) };
  if (syncProjTrail && (tab === "Proj" || tab === "Trail")) {
    const other = tabField(tab === "Proj" ? "Trail" : "Proj");
    patch[other] = mergedGraphic(item, other, change);
  }
  return patch;
}

/** A child-graphics change of a MultiUse item: every synced tab of every child of the edit set. */
export function childGraphicPatches(children: readonly ItemRecord[], set: readonly number[], synced: readonly GraphicTab[], change: Partial<GraphicRecord>) {
  return children
    .filter((c) => set.includes(c.id))
    .map((c) => ({ id: c.id, patch: Object.fromEntries(synced.map((t) => [tabField(t), mergedGraphic(c, tabField(t), change)])) as ItemPatch }));
}

// Panel routing.
export interface PanelContext {
  hasDisplayItem: boolean;
  canSelect: boolean;
  isProjectile: boolean;
  childCount: number;
  isMultiUse: boolean;
}

/** The frame title of an active panel, or null when it does not show. */
export function weaponPanelTitle(panel: string | null, ctx: PanelContext): string | null {
  const suffix = ctx.isMultiUse ? ` (${ctx.childCount} proj)` : "";
  switch (panel) {
    case "physics":
      return ctx.hasDisplayItem ? `Physics${suffix}` : null;
    case "timing":
      return "Timing";
    case "graphics":
      return "Graphics";
    case "children":
      return ctx.isProjectile ? "Explode Chain" : "Children";
    case "damage":
      return ctx.hasDisplayItem ? `Damage Types${suffix}` : null;
    case "weapons":
      return ctx.canSelect ? "Weapons" : null;
    default:
      return null;
  }
}

// Frame-coalesced updates.
export interface FrameScheduler {
  request(fn: () => void): number;
  cancel(handle: number): void;
}

/** Each call replaces the pending one and runs at the next frame; `drop` forgets a pending call. */
export function frameCoalesced<A extends unknown[]>(fn: (...args: A) => void, frames: FrameScheduler) {
  let pending: number | null = null;
  return {
    call(...args: A) {
      if (pending !== null) frames.cancel(pending);
      pending = frames.request(() => {
        pending = null;
        fn(...args);
      });
    },
    drop() {
      if (pending !== null) frames.cancel(pending);
      pending = null;
    },
  };
}

/**
 * Item updates coalesced to one per item and frame, the latest winning; a change that touches
 * several items (child projectiles) keeps each item's own latest update.
 */
export function frameCoalescedUpdates(update: UpdateItem, frames: FrameScheduler) {
  const pending = new Map<number, ItemPatch>();
  const flush = frameCoalesced(() => {
    const due = [...pending];
    pending.clear();
    for (const [id, patch] of due) update(id, patch);
  }, frames);
  return {
    call(id: number, patch: ItemPatch) {
      pending.set(id, patch);
      flush.call();
    },
    drop() {
      pending.clear();
      flush.drop();
    },
  };
}

// Weapon list.
export function weaponGroups(items: readonly ItemRecord[], search: string) {
  const s = search.toLowerCase();
  const keep = (i: ItemRecord) => String(i.name ?? "").toLowerCase().includes(s) || String(i.id).includes(s);
  return {
    projectiles: items.filter((i) => i.itemType === PROJECTILE && keep(i)),
    multiUse: items.filter((i) => i.itemType === MULTI_USE && keep(i)),
  };
}

export const filledSlotCount = (item: ItemRecord) => childSlots(item).filter((s) => s.itemID !== 0).length;

/** The item list with the fields merged into that item (Nested items never match); the same list when none matches. */
export function withItemUpdate<T extends ItemRecord>(items: readonly T[], id: number, patch: ItemPatch): readonly T[] {
  const at = items.findIndex((i) => i.id === id && i.itemType !== NESTED);
  if (at < 0) return items;
  const next = [...items];
  next[at] = { ...items[at], ...patch };
  return next;
}

/** id → name of every item except Nested ones. */
export function itemNameMapOf(items: readonly ItemRecord[]): Map<number, string> {
  return new Map(items.filter((i) => i.itemType !== NESTED).map((i) => [i.id, String(i.name ?? "")]));
}
