// Links between level objects: switches list up to 16 doors; portals and warp fields share
// a warp group. Pure operations over the entry list; each answers a new list.
import { LioType, type LioEntry } from "./lio";

export const SWITCH_DOOR_SLOTS = 16;

const byId = (entries: readonly LioEntry[], id: number) => entries.find((e) => e.general.id === id);
const replace = (entries: readonly LioEntry[], changed: LioEntry[]) =>
  entries.map((e) => changed.find((c) => c.general.id === e.general.id) ?? e);

function doorSlots(entry: LioEntry): number[] {
  const ids = Array.isArray(entry.typeData.doorIds) ? (entry.typeData.doorIds as number[]) : [];
  return Array.from({ length: SWITCH_DOOR_SLOTS }, (_, i) => Number(ids[i]) || 0);
}

/** Puts each door into the switch's first free slot; listed doors and doors beyond a full list are left out. */
export function connectDoorsToSwitch(entries: readonly LioEntry[], switchId: number, doorIds: number[]): LioEntry[] {
  const sw = byId(entries, switchId);
  if (!sw || sw.general.type !== LioType.Switch) return [...entries];
  const slots = doorSlots(sw);
  for (const doorId of doorIds) {
    if (doorId <= 0 || slots.includes(doorId)) continue;
    const free = slots.indexOf(0);
    if (free < 0) break;
    slots[free] = doorId;
  }
  return replace(entries, [{ ...sw, typeData: { ...sw.typeData, doorIds: slots } }]);
}

const groupOf = (e: LioEntry) =>
  Number(e.general.type === LioType.Portal ? e.typeData.destinationWarpGroup : e.typeData.warpGroup) || 0;
const withGroup = (e: LioEntry, group: number): LioEntry => ({
  ...e,
  typeData: { ...e.typeData, [e.general.type === LioType.Portal ? "destinationWarpGroup" : "warpGroup"]: group },
});
const isWarpKind = (e: LioEntry | undefined) =>
  e !== undefined && (e.general.type === LioType.Portal || e.general.type === LioType.WarpField);

/**
 * Links a portal or warp field to a warp field or portal. The group comes from the warp field
 * (the target when a portal links to a field, else the source); a field of group 0 gets, with
 * its partner, a new group one above the highest in the level. Portal to portal is refused.
 */
export function linkWarpGroup(entries: readonly LioEntry[], sourceId: number, targetId: number): LioEntry[] {
  const source = byId(entries, sourceId);
  const target = byId(entries, targetId);
  if (!source || !target || source === target || !isWarpKind(source) || !isWarpKind(target)) return [...entries];
  if (source.general.type === LioType.Portal && target.general.type === LioType.Portal) return [...entries];
  const [field, partner] = source.general.type === LioType.Portal ? [target, source] : [source, target];
  let group = groupOf(field);
  if (group === 0) {
    group = entries.filter(isWarpKind).reduce((max, e) => Math.max(max, groupOf(e)), 0) + 1;
  }
  return replace(entries, [withGroup(field, group), withGroup(partner, group)]);
}
