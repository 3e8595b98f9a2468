// The item-group wheel: opened by the "group-wheel-toggle" window event, a ring of the group's
// held items around 59 % from the left, 30 px above the middle. The mouse wheel, arrows, digits
// and clicks choose; Escape or the backquote key closes. A choice becomes the group's active item
// bound to its key slot (warp and utility items also fire) and shows a toast for 1200 ms.
import { useEffect, useRef, useState } from "react";
import { ItemType, type Item } from "../formats/itm";
import { keyBindingStore } from "../keys/keyBindingStore";
import type { ItemGroup } from "../stores/itemGroupStore";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../stores/useGameStores";
import { inventoryRows } from "./inventoryPanelRules";
import { groupToast, groupToOpen, heldGroupItems, ringPosition, TOAST_MS, wheelCentre, wheelStep } from "./itemGroupWheel";

export interface ItemGroupWheelProps {
  itemName(itemId: number): string;
  /** Whether choosing the item also fires it (warp and utility items). */
  firesOnChoice(itemId: number): boolean;
  fire(slot: number): void;
  slotKey(slot: number): string;
}

const RADIUS = 70;

export function ItemGroupWheel(p: ItemGroupWheelProps) {
  const [open, setOpen] = useState<{ group: ItemGroup; items: number[]; at: number } | null>(null);
  const [toast, setToast] = useState<string | null>(null);
  const props = useRef(p);
  props.current = p;
  const held = (id: number) => useInventoryStore.getState().getInventoryQuantity(id);

  useEffect(() => {
    const onToggle = (e: Event) => {
      const slot = (e as CustomEvent<{ slot: number | "selected" }>).detail?.slot;
      setOpen((current) => {
        if (current) return null;
        const group = groupToOpen(useItemGroupStore.getState().groups, slot ?? "selected", selectedInventoryItem());
        const items = group ? heldGroupItems(group, held) : [];
        if (!group || items.length === 0) return null;
        return { group, items, at: Math.max(0, items.indexOf(group.itemIds[group.activeIndex])) };
      });
    };
    window.addEventListener("group-wheel-toggle", onToggle);
    return () => window.removeEventListener("group-wheel-toggle", onToggle);
  }, []);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const choose = (group: ItemGroup, itemId: number) => {
    useItemGroupStore.getState().setActiveIndex(group.id, group.itemIds.indexOf(itemId));
    const fired = group.slot !== null && props.current.firesOnChoice(itemId);
    if (group.slot !== null) {
      keyBindingStore().getState().assignWeaponSlot(group.slot, itemId, false);
      if (fired) props.current.fire(group.slot);
    }
    setToast(groupToast(group.slot !== null ? props.current.slotKey(group.slot) : "-", props.current.itemName(itemId), fired));
    setOpen(null);
  };

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      const n = open.items.length;
      let handled = true;
      if (e.code === "Escape" || e.code === "Backquote") setOpen(null);
      else if (e.code === "ArrowDown" || e.code === "ArrowRight") setOpen({ ...open, at: wheelStep(open.at, 1, n) });
      else if (e.code === "ArrowUp" || e.code === "ArrowLeft") setOpen({ ...open, at: wheelStep(open.at, -1, n) });
      else if (e.code === "Enter") choose(open.group, open.items[open.at]);
      else if (/^Digit[1-9]$/.test(e.code) && Number(e.code.slice(5)) <= n) choose(open.group, open.items[Number(e.code.slice(5)) - 1]);
      else handled = false;
      if (!handled) return;
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      setOpen((o) => (o ? { ...o, at: wheelStep(o.at, e.deltaY, o.items.length) } : o));
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("wheel", onWheel, { capture: true, passive: false });
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("wheel", onWheel, { capture: true });
    };
  });

  const centre = wheelCentre(window.innerWidth, window.innerHeight);
  return (
    <>
      {open && (
        <div data-ui-panel data-testid="group-wheel" className="pointer-events-auto fixed z-40" style={{ left: centre.x, top: centre.y }}>
          <div className="absolute -translate-x-1/2 -translate-y-1/2 whitespace-nowrap rounded bg-black/70 px-1 text-[10px] text-cyan-300">{open.group.name}</div>
          {open.items.map((id, i) => {
            const at = ringPosition(i, open.items.length, RADIUS);
            return (
              <button
                key={id}
                type="button"
                data-chosen={i === open.at ? "true" : undefined}
                className={`absolute -translate-x-1/2 -translate-y-1/2 whitespace-nowrap rounded border px-1.5 py-0.5 text-xs ${i === open.at ? "border-cyan-300 bg-cyan-900/90 text-white" : "border-gray-600 bg-gray-950/85 text-gray-200"}`}
                style={{ left: at.x, top: at.y }}
                onMouseEnter={() => setOpen({ ...open, at: i })}
                onClick={() => choose(open.group, id)}
              >
                {i + 1}. {props.current.itemName(id)}
              </button>
            );
          })}
        </div>
      )}
      {toast && (
        <div data-testid="group-toast" className="pointer-events-none fixed left-1/2 top-1/3 z-40 -translate-x-1/2 rounded bg-black/75 px-3 py-1 text-sm font-bold text-amber-200">
          {toast}
        </div>
      )}
    </>
  );
}

/** The item of the inventory panel's selected row (a group's row: its active item). */
export function selectedInventoryItem(): number | null {
  const index = usePlaygroundStore.getState().selectedInventoryIndex;
  if (index === null) return null;
  const row = inventoryRows(useInventoryStore.getState().inventory, useItemGroupStore.getState().groups, () => null)[index];
  return row ? (row.kind === "item" ? row.itemId : row.activeItemId) : null;
}

/** How many of a slot's (or the selected item's) group the player holds; the keys open the wheel from two. */
export function groupUsableCount(slot: number | "selected"): number {
  const groups = useItemGroupStore.getState().groups;
  const inv = useInventoryStore.getState();
  const group = groupToOpen(groups, slot, selectedInventoryItem());
  return group ? heldGroupItems(group, (id) => inv.getInventoryQuantity(id)).length : 0;
}

/** A weapon slot's key as its binding names it ("-" when unbound). */
export function slotKeyName(slot: number): string {
  const b = keyBindingStore().getState().getActiveKeybindings().find((k) => k.action === `Weapon ${slot}` || k.action.startsWith(`Weapon ${slot} (`));
  return b ? b.key.replace(/^Key|^Digit/, "") : "-";
}

/** The wheel's links over the zone's items and the slot firing of the game. */
export function groupWheelLinks(items: () => readonly Item[], fire: (slot: number) => void): ItemGroupWheelProps {
  const item = (id: number) => items().find((i) => i.id === id);
  return {
    itemName: (id) => item(id)?.name || `#${id}`,
    firesOnChoice: (id) => item(id)?.itemType === ItemType.Warp || item(id)?.itemType === ItemType.Utility,
    fire,
    slotKey: slotKeyName,
  };
}
