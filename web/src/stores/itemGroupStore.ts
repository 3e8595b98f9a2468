// Item groups of the HUD's inventory: several items behind one weapon key, one of them active.
// Kept per zone and vehicle class under "morvask-item-groups:" + zone + "::" + class (lower
// case); a context without groups starts from the zone's "default" context, then from the
// plain zone key, keeping only the items the class may use. Every change is saved at once.
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, writeStored } from "./persisted";

export const ITEM_GROUPS_PREFIX = "morvask-item-groups:";

export interface ItemGroup {
  id: string;
  name: string;
  itemIds: number[];
  activeIndex: number;
  /** The weapon key slot bound to the group; a slot belongs to at most one group. */
  slot: number | null;
}

export interface ItemGroupState {
  zone: string;
  contextKey: string;
  groups: ItemGroup[];
}

export interface ItemGroupActions {
  setZone(zone: string): void;
  setContext(zone: string, vehicleClass: string, mayUse?: (itemId: number) => boolean): void;
  /** Adds the item to the group (taking it out of any other); a null group makes a new one. Returns the group's id. */
  addItemToGroup(groupId: string | null, itemId: number): string;
  removeItemFromGroup(groupId: string, itemId: number): void;
  deleteGroup(groupId: string): void;
  renameGroup(groupId: string, name: string): void;
  setActiveIndex(groupId: string, index: number): void;
  cycleActive(groupId: string, step: 1 | -1): void;
  setGroupSlot(groupId: string, slot: number | null): void;
  getGroupForSlot(slot: number): ItemGroup | null;
  getGroupForItem(itemId: number): ItemGroup | null;
  getActiveItemId(groupId: string): number | null;
}

export const contextKeyOf = (zone: string, vehicleClass: string) => `${zone}::${vehicleClass}`.toLowerCase();

function readGroups(key: string): ItemGroup[] | null {
  const stored = readStored(ITEM_GROUPS_PREFIX + key);
  if (!Array.isArray(stored)) return null;
  return stored.filter(isRecord).flatMap((g): ItemGroup[] => {
    if (typeof g.id !== "string" || !Array.isArray(g.itemIds)) return [];
    const itemIds = g.itemIds.filter((id): id is number => Number.isInteger(id));
    return [{
      id: g.id,
      name: typeof g.name === "string" ? g.name : "Group",
      itemIds,
      activeIndex: Number.isInteger(g.activeIndex) ? Math.min(Math.max(0, g.activeIndex as number), Math.max(0, itemIds.length - 1)) : 0,
      slot: Number.isInteger(g.slot) ? (g.slot as number) : null,
    }];
  });
}

/** Groups with only the usable items; groups left empty are dropped. */
function keepUsable(groups: ItemGroup[], mayUse: (itemId: number) => boolean): ItemGroup[] {
  return groups
    .map((g) => {
      const itemIds = g.itemIds.filter(mayUse);
      return { ...g, itemIds, activeIndex: Math.min(g.activeIndex, Math.max(0, itemIds.length - 1)) };
    })
    .filter((g) => g.itemIds.length > 0);
}

export function createItemGroupStore(now: () => number = Date.now) {
  let counter = 0;
  const newId = () => `grp_${now().toString(36)}_${(counter++).toString(36)}`;
  return createStore<ItemGroupState & ItemGroupActions>()((set, get) => {
    const save = (groups: ItemGroup[]) => {
      set({ groups });
      writeStored(ITEM_GROUPS_PREFIX + get().contextKey, groups);
    };
    const change = (groupId: string, edit: (g: ItemGroup) => ItemGroup | null) =>
      save(
        get().groups.flatMap((g) => {
          if (g.id !== groupId) return [g];
          const edited = edit(g);
          return edited ? [edited] : [];
        }),
      );
    const find = (groupId: string) => get().groups.find((g) => g.id === groupId) ?? null;
    return {
      zone: "",
      contextKey: "",
      groups: [],
      setZone: (zone) => set({ zone }),
      setContext: (zone, vehicleClass, mayUse = () => true) => {
        const contextKey = contextKeyOf(zone, vehicleClass);
        const own = readGroups(contextKey);
        const inherited = own ?? readGroups(contextKeyOf(zone, "default")) ?? readGroups(zone.toLowerCase()) ?? [];
        set({ zone, contextKey, groups: keepUsable(inherited, mayUse) });
      },
      addItemToGroup: (groupId, itemId) => {
        const target = groupId === null ? null : find(groupId);
        const id = target?.id ?? newId();
        const others = get().groups
          .map((g) => (g.id === id ? g : { ...g, itemIds: g.itemIds.filter((i) => i !== itemId) }))
          .map((g) => ({ ...g, activeIndex: Math.min(g.activeIndex, Math.max(0, g.itemIds.length - 1)) }))
          .filter((g) => g.id === id || g.itemIds.length > 0);
        if (target) save(others.map((g) => (g.id === id && !g.itemIds.includes(itemId) ? { ...g, itemIds: [...g.itemIds, itemId] } : g)));
        else save([...others, { id, name: `Group ${others.length + 1}`, itemIds: [itemId], activeIndex: 0, slot: null }]);
        return id;
      },
      removeItemFromGroup: (groupId, itemId) =>
        change(groupId, (g) => {
          const itemIds = g.itemIds.filter((i) => i !== itemId);
          return itemIds.length === 0 ? null : { ...g, itemIds, activeIndex: Math.min(g.activeIndex, itemIds.length - 1) };
        }),
      deleteGroup: (groupId) => change(groupId, () => null),
      renameGroup: (groupId, name) => change(groupId, (g) => ({ ...g, name })),
      setActiveIndex: (groupId, index) =>
        change(groupId, (g) => ({ ...g, activeIndex: Math.min(Math.max(0, index), Math.max(0, g.itemIds.length - 1)) })),
      cycleActive: (groupId, step) =>
        change(groupId, (g) => ({ ...g, activeIndex: g.itemIds.length === 0 ? 0 : (g.activeIndex + step + g.itemIds.length) % g.itemIds.length })),
      setGroupSlot: (groupId, slot) => {
        if (!find(groupId)) return;
        save(get().groups.map((g) => (g.id === groupId ? { ...g, slot } : slot !== null && g.slot === slot ? { ...g, slot: null } : g)));
      },
      getGroupForSlot: (slot) => get().groups.find((g) => g.slot === slot) ?? null,
      getGroupForItem: (itemId) => get().groups.find((g) => g.itemIds.includes(itemId)) ?? null,
      getActiveItemId: (groupId) => {
        const g = find(groupId);
        return g && g.itemIds.length > 0 ? g.itemIds[g.activeIndex] : null;
      },
    };
  });
}
