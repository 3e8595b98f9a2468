// Weapon-slot layouts per zone and vehicle. Pure transforms over the slot state kept in the
// key-binding store; every function returns a new state and leaves its input untouched.

export interface WeaponSlot {
  slot: number;
  itemId: number | null;
  /** Older items of the slot, newest last. */
  backupIds: number[];
  /** Items taken out because they were no longer held. */
  removedIds: number[];
}

export interface SlotState {
  /** "<zone .cfg>::<vehicle id or default>", lower case. */
  currentZoneKey: string;
  weaponSlots: WeaponSlot[];
  zoneWeaponSlots: Record<string, WeaponSlot[]>;
  zoneUnassignedItems: Record<string, number[]>;
  zoneInitDone: Record<string, boolean>;
  /** zone .cfg -> item id -> slot 1-16, or -1: never assign automatically. */
  zoneItemSlot: Record<string, Record<string, number>>;
}

export const SLOT_COUNT = 16;

export function emptySlots(): WeaponSlot[] {
  return Array.from({ length: SLOT_COUNT }, (_, i) => ({ slot: i + 1, itemId: null, backupIds: [], removedIds: [] }));
}

export function emptySlotState(): SlotState {
  return { currentZoneKey: "", weaponSlots: emptySlots(), zoneWeaponSlots: {}, zoneUnassignedItems: {}, zoneInitDone: {}, zoneItemSlot: {} };
}

export function zoneKey(zone: string, vehicle: string | number = "default"): string {
  return `${zone.toLowerCase()}::${vehicle}`;
}

export function zoneOf(key: string): string {
  const at = key.indexOf("::");
  return at < 0 ? key : key.slice(0, at);
}

function cloneSlots(slots: readonly WeaponSlot[]): WeaponSlot[] {
  return slots.map((s) => ({ slot: s.slot, itemId: s.itemId, backupIds: [...s.backupIds], removedIds: [...s.removedIds] }));
}

function holds(slots: readonly WeaponSlot[], item: number): boolean {
  return slots.some((s) => s.itemId === item || s.backupIds.includes(item));
}

/** Takes `item` out of every slot except `keep`; a slot losing its item falls back to its newest backup. */
function removeItem(slots: WeaponSlot[], item: number, keep = 0): void {
  for (const s of slots) {
    if (s.slot === keep) continue;
    s.backupIds = s.backupIds.filter((b) => b !== item);
    if (s.itemId === item) s.itemId = s.backupIds.pop() ?? null;
  }
}

/** Puts `item` into `slot`, the slot's previous item becoming its newest backup. */
function placeItem(slots: WeaponSlot[], slot: number, item: number): void {
  removeItem(slots, item, slot);
  const target = slots[slot - 1];
  target.backupIds = target.backupIds.filter((b) => b !== item);
  if (target.itemId !== null && target.itemId !== item) target.backupIds.push(target.itemId);
  target.itemId = item;
}

function applyPreferences(slots: WeaponSlot[], prefs: Record<string, number> | undefined): void {
  if (!prefs) return;
  for (const [id, slot] of Object.entries(prefs)) {
    const item = Number(id);
    if (!holds(slots, item)) continue;
    if (slot === -1) removeItem(slots, item);
    else if (slot >= 1 && slot <= SLOT_COUNT && slots[slot - 1].itemId !== item) placeItem(slots, slot, item);
  }
}

/** Saves the current layout and switches to the layout of `zone` and `vehicle`. */
export function setBindingContext(state: SlotState, zone: string, vehicle: string | number, usable: (item: number) => boolean): SlotState {
  const zoneWeaponSlots = { ...state.zoneWeaponSlots };
  if (state.currentZoneKey) zoneWeaponSlots[state.currentZoneKey] = cloneSlots(state.weaponSlots);
  const key = zoneKey(zone, vehicle);
  const zoneName = zoneOf(key);
  let slots: WeaponSlot[];
  const stored = zoneWeaponSlots[key];
  if (stored) {
    slots = cloneSlots(stored);
  } else {
    const base = zoneWeaponSlots[zoneKey(zoneName)];
    slots = base
      ? cloneSlots(base).map((s) => {
          const backups = s.backupIds.filter(usable);
          let itemId = s.itemId !== null && usable(s.itemId) ? s.itemId : null;
          if (itemId === null) itemId = backups.pop() ?? null;
          return { ...s, itemId, backupIds: backups };
        })
      : emptySlots();
    applyPreferences(slots, state.zoneItemSlot[zoneName]);
  }
  return { ...state, currentZoneKey: key, weaponSlots: slots, zoneWeaponSlots };
}

/**
 * Assigns `item` to `slot` (or clears the slot with null). A change the player made (not
 * automatic) also becomes the zone's preference and is carried into the zone's other
 * vehicle layouts that hold the item.
 */
export function assignWeaponSlot(state: SlotState, slot: number, item: number | null, automatic: boolean): SlotState {
  if (slot < 1 || slot > SLOT_COUNT) return state;
  const slots = cloneSlots(state.weaponSlots);
  const zone = zoneOf(state.currentZoneKey);
  const zoneItemSlot = { ...state.zoneItemSlot, [zone]: { ...state.zoneItemSlot[zone] } };
  const zoneWeaponSlots = { ...state.zoneWeaponSlots };
  const zoneUnassignedItems = { ...state.zoneUnassignedItems };
  const unassigned = new Set(zoneUnassignedItems[state.currentZoneKey] ?? []);
  const others = Object.keys(zoneWeaponSlots).filter((k) => k !== state.currentZoneKey && zoneOf(k) === zone);

  if (item !== null) {
    placeItem(slots, slot, item);
    if (!automatic) {
      zoneItemSlot[zone][item] = slot;
      unassigned.delete(item);
      for (const key of others) {
        const layout = cloneSlots(zoneWeaponSlots[key]);
        const target = layout[slot - 1];
        if (!holds(layout, item) || (target.itemId !== null && target.itemId !== item)) continue;
        placeItem(layout, slot, item);
        zoneWeaponSlots[key] = layout;
      }
    }
  } else {
    const old = slots[slot - 1].itemId;
    slots[slot - 1].itemId = slots[slot - 1].backupIds.pop() ?? null;
    if (!automatic && old !== null) {
      zoneItemSlot[zone][old] = -1;
      unassigned.add(old);
      for (const key of others) {
        const layout = cloneSlots(zoneWeaponSlots[key]);
        removeItem(layout, old);
        zoneWeaponSlots[key] = layout;
      }
    }
  }
  if (state.currentZoneKey) zoneUnassignedItems[state.currentZoneKey] = [...unassigned];
  return { ...state, weaponSlots: slots, zoneItemSlot, zoneWeaponSlots, zoneUnassignedItems };
}

/** Puts a newly held item into its preferred slot unless the player decided otherwise. */
export function autoAssignByPreference(state: SlotState, item: number, preferredSlot: number | undefined): SlotState {
  const zone = zoneOf(state.currentZoneKey);
  const slot = state.zoneItemSlot[zone]?.[item] ?? preferredSlot;
  if (slot === undefined || slot === -1 || slot < 1 || slot > SLOT_COUNT) return state;
  if (holds(state.weaponSlots, item)) return state;
  if ((state.zoneUnassignedItems[state.currentZoneKey] ?? []).includes(item)) return state;
  const slots = cloneSlots(state.weaponSlots);
  const target = slots[slot - 1];
  target.removedIds = target.removedIds.filter((r) => r !== item);
  if (target.itemId === null) target.itemId = item;
  else target.backupIds.push(item);
  return { ...state, weaponSlots: slots };
}

/** Moves items no longer held out of the slots and brings back removed items held again. */
export function cleanStaleSlots(state: SlotState, held: ReadonlySet<number>): SlotState {
  const slots = cloneSlots(state.weaponSlots).map((s) => {
    const removed = [...s.removedIds];
    const gone = s.backupIds.filter((b) => !held.has(b));
    let backups = s.backupIds.filter((b) => held.has(b));
    removed.push(...gone);
    let itemId = s.itemId;
    if (itemId !== null && !held.has(itemId)) {
      removed.push(itemId);
      itemId = backups.pop() ?? null;
    }
    const back = removed.filter((r) => held.has(r));
    for (const r of back) {
      if (itemId !== null && itemId !== r) backups = [...backups.filter((b) => b !== itemId), itemId];
      itemId = r;
    }
    return { ...s, itemId, backupIds: backups, removedIds: [...new Set(removed.filter((r) => !held.has(r)))] };
  });
  return { ...state, weaponSlots: slots };
}

/** Slot and recency of an item: 0 when it is the slot's current item, 1 for its newest backup, ... */
export function slotForItemAny(slots: readonly WeaponSlot[], item: number): { slot: number; recency: number } | undefined {
  for (const s of slots) {
    if (s.itemId === item) return { slot: s.slot, recency: 0 };
    const at = s.backupIds.lastIndexOf(item);
    if (at >= 0) return { slot: s.slot, recency: s.backupIds.length - at };
  }
  return undefined;
}
