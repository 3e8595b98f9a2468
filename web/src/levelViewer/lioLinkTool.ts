// Links drawn between level objects on the canvas: portals and warp fields share a warp group,
// switches list doors. Pure operations over the object list.
import { connectDoorsToSwitch } from "../formats/lioLinks";
import { LioType, type LioEntry } from "../formats/lio";

export const LINK_SNAP_PX = 35;

/** Whether a link from one kind to the other is allowed. */
export function canLink(from: number, to: number): boolean {
  const warp = (t: number) => t === LioType.Portal || t === LioType.WarpField;
  if (warp(from) && warp(to)) return !(from === LioType.Portal && to === LioType.Portal);
  return (from === LioType.Door && to === LioType.Switch) || (from === LioType.Switch && to === LioType.Door);
}

const groupOf = (e: LioEntry) => Number(e.general.type === LioType.Portal ? e.typeData.destinationWarpGroup : e.typeData.warpGroup) || 0;
const withGroup = (e: LioEntry, g: number): LioEntry => ({
  ...e,
  typeData: { ...e.typeData, [e.general.type === LioType.Portal ? "destinationWarpGroup" : "warpGroup"]: g },
});

/** The highest warp or destination group in the level, plus one. */
export const nextWarpGroup = (entries: readonly LioEntry[]) =>
  Math.max(0, ...entries.filter((e) => e.general.type === LioType.Portal || e.general.type === LioType.WarpField).map(groupOf)) + 1;

/** Applies a drawn link; answers the new list (unchanged when the pair may not link). */
export function linkObjects(entries: readonly LioEntry[], fromId: number, toId: number): LioEntry[] {
  const from = entries.find((e) => e.general.id === fromId);
  const to = entries.find((e) => e.general.id === toId);
  if (!from || !to || from === to || !canLink(from.general.type, to.general.type)) return [...entries];
  if (from.general.type === LioType.Switch) return connectDoorsToSwitch(entries, from.general.id, [to.general.id]);
  if (from.general.type === LioType.Door) return connectDoorsToSwitch(entries, to.general.id, [from.general.id]);
  // portal -> field takes the field's group; field -> anything gives the source's group
  let group = from.general.type === LioType.Portal ? groupOf(to) : groupOf(from);
  const fresh = group === 0;
  if (fresh) group = nextWarpGroup(entries);
  return entries.map((e) => (e.general.id === to.general.id || (fresh && e.general.id === from.general.id) || e.general.id === from.general.id ? withGroup(e, group) : e));
}

/** The partner kind created by "Quick Connect". */
export const quickPartner = (type: number) =>
  type === LioType.Portal ? LioType.WarpField : type === LioType.WarpField ? LioType.Portal : type === LioType.Door ? LioType.Switch : LioType.Door;

/** Door/switch manager: every selected door into the first selected switch; or out of every selected switch. */
export function connectAll(entries: readonly LioEntry[], selectedIds: readonly number[]): LioEntry[] {
  const sel = entries.filter((e) => selectedIds.includes(e.general.id));
  const sw = sel.find((e) => e.general.type === LioType.Switch);
  if (!sw) return [...entries];
  return connectDoorsToSwitch(entries, sw.general.id, sel.filter((e) => e.general.type === LioType.Door).map((e) => e.general.id));
}

export function disconnectAll(entries: readonly LioEntry[], selectedIds: readonly number[]): LioEntry[] {
  const doors = new Set(entries.filter((e) => selectedIds.includes(e.general.id) && e.general.type === LioType.Door).map((e) => e.general.id));
  return entries.map((e) => {
    if (e.general.type !== LioType.Switch || !selectedIds.includes(e.general.id) || !Array.isArray(e.typeData.doorIds)) return e;
    return { ...e, typeData: { ...e.typeData, doorIds: (e.typeData.doorIds as number[]).map((id) => (doors.has(id) ? 0 : id)) } };
  });
}

export function linkDoorsToFirst(entries: readonly LioEntry[], selectedIds: readonly number[]): LioEntry[] {
  const doors = selectedIds.map((id) => entries.find((e) => e.general.id === id)).filter((e): e is LioEntry => e?.general.type === LioType.Door);
  const first = doors[0];
  if (!first) return [...entries];
  const rest = new Set(doors.slice(1).map((d) => d.general.id));
  return entries.map((e) => (rest.has(e.general.id) ? { ...e, typeData: { ...e.typeData, linkedDoorId: first.general.id } } : e));
}

/** Doors no switch lists and that link to no door. */
export function unlinkedDoors(entries: readonly LioEntry[]): number[] {
  const listed = new Set(entries.filter((e) => e.general.type === LioType.Switch).flatMap((e) => (Array.isArray(e.typeData.doorIds) ? (e.typeData.doorIds as number[]) : [])));
  return entries.filter((e) => e.general.type === LioType.Door && !listed.has(e.general.id) && !(Number(e.typeData.linkedDoorId) > 0)).map((e) => e.general.id);
}

/** A run of doors along the orientation's axis: count = round(distance / 32) + 1 positions, 32 pixels apart. */
export function doorRunPositions(start: { x: number; y: number }, pointer: { x: number; y: number }, axis: { x: number; y: number }): { x: number; y: number }[] {
  const len = Math.hypot(axis.x, axis.y) || 1;
  const ux = axis.x / len;
  const uy = axis.y / len;
  const along = (pointer.x - start.x) * ux + (pointer.y - start.y) * uy;
  const count = Math.round(Math.abs(along) / 32) + 1;
  const dir = along < 0 ? -1 : 1;
  return Array.from({ length: count }, (_, i) => ({ x: start.x + Math.round(ux) * 32 * i * dir, y: start.y + Math.round(uy) * 32 * i * dir }));
}
