// The children panel's slot operations. Inverse links (dX and dA mirrored between two slots) live
// in the panel only; every operation returns the whole new slot list.
import { EMPTY_SLOT, type ChildSlot } from "./weaponTestRules";

/** Slot index ↔ partner index, kept symmetric. */
export type InverseLinks = ReadonlyMap<number, number>;

const filled = (s: ChildSlot) => s.itemID !== 0;

/** Pairs found when the panel opens: same item and mirrored non-zero dX or dA. */
export function findInversePairs(slots: readonly ChildSlot[]): Map<number, number> {
  const links = new Map<number, number>();
  slots.forEach((a, i) => {
    if (!filled(a) || links.has(i)) return;
    for (let j = i + 1; j < slots.length; j++) {
      const b = slots[j];
      if (!filled(b) || links.has(j) || b.itemID !== a.itemID) continue;
      const mirrored = (a.deltaX !== 0 && a.deltaX === -b.deltaX) || (a.deltaAngle !== 0 && a.deltaAngle === -b.deltaAngle);
      if (!mirrored) continue;
      links.set(i, j);
      links.set(j, i);
      return;
    }
  });
  return links;
}

export function unlinkSlot(links: InverseLinks, i: number): Map<number, number> {
  const next = new Map(links);
  const partner = next.get(i);
  next.delete(i);
  if (partner !== undefined) next.delete(partner);
  return next;
}

/** Links a and b after dropping any link either had, on both ends. Values are left alone. */
export function linkSlots(links: InverseLinks, a: number, b: number): Map<number, number> {
  const next = unlinkSlot(unlinkSlot(links, a), b);
  next.set(a, b);
  next.set(b, a);
  return next;
}

/** A row edit; the partner gets the same fields with dX and dA negated. */
export function editRow(slots: readonly ChildSlot[], links: InverseLinks, i: number, change: Partial<ChildSlot>): ChildSlot[] {
  const next = slots.map((s) => ({ ...s }));
  next[i] = { ...next[i], ...change };
  const partner = links.get(i);
  if (partner !== undefined && next[partner]) {
    const mirrored: Partial<ChildSlot> = { ...change };
    if (change.deltaX !== undefined) mirrored.deltaX = -change.deltaX;
    if (change.deltaAngle !== undefined) mirrored.deltaAngle = -change.deltaAngle;
    next[partner] = { ...next[partner], ...mirrored };
  }
  return next;
}

export const firstEmptySlot = (slots: readonly ChildSlot[], except = -1) => slots.findIndex((s, i) => i !== except && !filled(s));

/** "+ inverse": a negated copy in the first other empty slot, linked to the row; null when none is empty. */
export function addInverse(slots: readonly ChildSlot[], links: InverseLinks, i: number) {
  const at = firstEmptySlot(slots, i);
  if (at < 0) return null;
  const next = slots.map((s) => ({ ...s }));
  next[at] = { ...slots[i], deltaX: -slots[i].deltaX, deltaAngle: -slots[i].deltaAngle };
  return { slots: next, links: linkSlots(links, i, at), at };
}

/** "dup": an unlinked copy in the first empty slot; null when none is empty. */
export function duplicateRow(slots: readonly ChildSlot[], i: number): ChildSlot[] | null {
  const at = firstEmptySlot(slots);
  if (at < 0) return null;
  const next = slots.map((s) => ({ ...s }));
  next[at] = { ...slots[i] };
  return next;
}

/** Empties the slots and drops their links. */
export function deleteRows(slots: readonly ChildSlot[], links: InverseLinks, rows: readonly number[]) {
  const next = slots.map((s, i) => (rows.includes(i) ? { ...EMPTY_SLOT } : { ...s }));
  let kept: Map<number, number> = new Map(links);
  for (const r of rows) kept = unlinkSlot(kept, r);
  return { slots: next, links: kept };
}

export interface BulkTexts {
  dX: string;
  dY: string;
  dZ: string;
  dA: string;
}

/** Bulk "Apply": every text that is an integer goes, unchanged, into every selected slot (links not applied). */
export function bulkApply(slots: readonly ChildSlot[], rows: readonly number[], texts: BulkTexts, parse: (t: string) => number | undefined): ChildSlot[] {
  const change: Partial<ChildSlot> = {};
  const pairs: [keyof BulkTexts, keyof ChildSlot][] = [["dX", "deltaX"], ["dY", "deltaY"], ["dZ", "deltaZ"], ["dA", "deltaAngle"]];
  for (const [text, field] of pairs) {
    const v = parse(texts[text]);
    if (v !== undefined) change[field] = v;
  }
  return slots.map((s, i) => (rows.includes(i) ? { ...s, ...change } : { ...s }));
}

export const bulkSet = (slots: readonly ChildSlot[], rows: readonly number[], change: Partial<ChildSlot>) =>
  slots.map((s, i) => (rows.includes(i) ? { ...s, ...change } : { ...s }));

/** Row selection: a plain click selects the row, Ctrl toggles it, Shift adds the filled rows between the anchor and it. */
export function clickRow(
  selected: readonly number[],
  anchor: number | null,
  row: number,
  mods: { ctrl: boolean; shift: boolean },
  slots: readonly ChildSlot[],
): number[] {
  if (mods.shift && anchor !== null) {
    const [lo, hi] = anchor < row ? [anchor, row] : [row, anchor];
    const range = slots.map((_, i) => i).filter((i) => i >= lo && i <= hi && filled(slots[i]));
    return [...new Set([...selected, ...range])].sort((a, b) => a - b);
  }
  if (mods.ctrl) return selected.includes(row) ? selected.filter((r) => r !== row) : [...selected, row].sort((a, b) => a - b);
  return [row];
}

/** The items a child-graphic change goes to: with "Sync Gfx" and several distinct items among the selection (or all rows), each of them. */
export function childGraphicTargets(slots: readonly ChildSlot[], selected: readonly number[], childId: number, syncGfx: boolean): number[] {
  if (!syncGfx) return [childId];
  const rows = selected.length ? selected : slots.map((_, i) => i);
  const ids = [...new Set(rows.map((r) => slots[r]?.itemID ?? 0).filter((id) => id !== 0))];
  return ids.length > 1 ? ids : [childId];
}
