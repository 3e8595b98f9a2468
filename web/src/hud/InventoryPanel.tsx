// The HUD's inventory panel in its dockable frame: held items with icon letter, name, quantity
// and key slot, item groups as one row with their active item, a row menu (drop amounts, sell,
// slot assignment, leaving a group) and the panel menu's "New Group".
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { keyBindingStore } from "../keys/keyBindingStore";
import { SLOT_COUNT } from "../keys/weaponSlots";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../stores/useGameStores";
import { legacyListKey } from "./legacy/legacyMenus";
import { HudPanelFrame } from "./HudPanelFrame";
import { dropChoices, dropChoiceText, inventoryRows, NEW_GROUP_HINT, NO_ITEMS, quantityText, sellText, unassignText, type InventoryRow } from "./inventoryPanelRules";

export interface InventoryPanelProps {
  /** Items the class's skill logic blocks. */
  blocked?(itemId: number): boolean;
  /** Where the docked panel sits (class names of its place). */
  dockedClassName?: string;
  /** "Inventory Fire": use the selected row's item and hold fire until `release`. */
  fire?: { use(itemId: number): void; release(): void };
}

const typing = (t: EventTarget | null) =>
  t instanceof HTMLElement && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);

type Menu = { kind: "row"; row: InventoryRow; x: number; y: number } | { kind: "panel"; x: number; y: number } | null;

const num = (item: Record<string, unknown> | undefined, key: string) => (typeof item?.[key] === "number" ? (item[key] as number) : 0);

export function InventoryPanel({ blocked = () => false, dockedClassName = "absolute right-2 top-80 w-56", fire }: InventoryPanelProps) {
  const held = useInventoryStore((s) => s.inventory);
  const allItems = useInventoryStore((s) => s.allItems) as unknown as Record<string, unknown>[];
  const groups = useItemGroupStore((s) => s.groups);
  const slots = useStore(keyBindingStore(), (s) => s.weaponSlots);
  const [menu, setMenu] = useState<Menu>(null);
  const byId = new Map(allItems.map((i) => [num(i, "id"), i]));
  const nameOf = (id: number) => (typeof byId.get(id)?.name === "string" && byId.get(id)!.name ? String(byId.get(id)!.name) : `#${id}`);
  const slotOf = (id: number) => slots.find((s) => s.itemId === id)?.slot ?? null;
  const rows = inventoryRows(held, groups, slotOf);
  const selected = usePlaygroundStore((s) => s.selectedInventoryIndex);
  const keyed = useRef({ rows, fire });
  keyed.current = { rows, fire };

  // The list keys of the active bindings (not while typing): move the selection, use the selected row.
  useEffect(() => {
    let firing = false;
    const down = (e: KeyboardEvent) => {
      if (typing(e.target)) return;
      const key = legacyListKey(keyBindingStore().getState().getActiveKeybindings(), e);
      if (!key || key.kind === "player") return;
      e.preventDefault();
      const { rows: current, fire: use } = keyed.current;
      if (key.kind === "inventory") return usePlaygroundStore.getState().moveInventorySelection(key.step, current.length);
      const row = current[usePlaygroundStore.getState().selectedInventoryIndex ?? -1];
      if (e.repeat || !row || !use) return;
      firing = true;
      use.use(row.kind === "item" ? row.itemId : row.activeItemId);
    };
    const up = () => {
      if (!firing) return;
      firing = false;
      keyed.current.fire?.release();
    };
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
    };
  }, []);
  const groupStore = () => useItemGroupStore.getState();
  const close = () => setMenu(null);
  const itemOf = (row: InventoryRow) => (row.kind === "item" ? row.itemId : row.activeItemId);

  const rowMenu = (row: InventoryRow) => {
    const id = itemOf(row);
    const sell = num(byId.get(id), "sellPrice");
    const entries: { text: string; run(): void }[] = dropChoices(row.quantity).map((c) => ({
      text: `Drop ${dropChoiceText(c)}`,
      run: () => useInventoryStore.getState().removeFromInventory(id, c.count),
    }));
    if (sell !== -1) entries.push({ text: sellText(sell), run: () => void useInventoryStore.getState().sellItem(id, 1) });
    if (row.slot !== null) {
      const slot = row.slot;
      entries.push({ text: unassignText(slot), run: () => (row.kind === "group" && row.group.slot === slot ? groupStore().setGroupSlot(row.group.id, null) : keyBindingStore().getState().assignWeaponSlot(slot, null, false)) });
    }
    if (row.kind === "item") entries.push({ text: "New Group", run: () => void groupStore().addItemToGroup(null, id) });
    if (row.kind === "group") entries.push({ text: `Remove from ${row.group.name}`, run: () => groupStore().removeItemFromGroup(row.group.id, id) });
    for (const g of groups) if (row.kind === "item" || g.id !== row.group.id) entries.push({ text: `Add to ${g.name}`, run: () => void groupStore().addItemToGroup(g.id, id) });
    return entries;
  };

  const assign = (row: InventoryRow, slot: number) =>
    row.kind === "group" ? groupStore().setGroupSlot(row.group.id, slot) : keyBindingStore().getState().assignWeaponSlot(slot, row.itemId, false);

  return (
    <HudPanelFrame id="inventory" title="Inventory" dockedClassName={dockedClassName}>
      <div data-testid="inventory-rows" className="flex flex-col" onContextMenu={(e) => {
        e.preventDefault();
        setMenu({ kind: "panel", x: e.clientX, y: e.clientY });
      }}>
        {rows.length === 0 && <div className="px-1 text-gray-400">{NO_ITEMS}</div>}
        {rows.map((row, index) => {
          const id = itemOf(row);
          const name = nameOf(id);
          return (
            <div
              key={row.kind === "group" ? row.group.id : `i${row.itemId}`}
              data-testid="inventory-row"
              data-selected={index === selected ? "true" : undefined}
              className={`flex items-center gap-1 px-1 hover:bg-gray-800/70 ${index === selected ? "bg-blue-800/70" : ""}`}
              title={row.kind === "group" ? row.group.itemIds.map((i) => nameOf(i) + (i === row.activeItemId ? " (active)" : "")).join("\n") : undefined}
              onContextMenu={(e) => {
                e.preventDefault();
                e.stopPropagation();
                setMenu({ kind: "row", row, x: e.clientX, y: e.clientY });
              }}
            >
              <span className="w-4 rounded bg-gray-700 text-center">{name.charAt(0)}</span>
              <span className="flex-1 truncate">
                {row.kind === "group" && <span className="text-cyan-300">{row.group.name}: </span>}
                {name}
              </span>
              {blocked(id) && <span title="Blocked by skill logic" className="text-red-500">●</span>}
              <span className="text-gray-300">{quantityText(row.quantity)}</span>
              <span className="w-6 text-right text-amber-300">{row.slot ?? ""}</span>
            </div>
          );
        })}
      </div>
      {menu && (
        <div data-ui-panel data-testid="inventory-menu" className="fixed z-50 flex min-w-40 flex-col rounded border border-gray-600 bg-gray-950 py-0.5 text-xs" style={{ left: menu.x, top: menu.y }} onMouseLeave={close}>
          {menu.kind === "panel" ? (
            <button type="button" title={NEW_GROUP_HINT} className="px-2 py-0.5 text-left hover:bg-gray-800" onClick={() => {
              const first = rows.find((r) => r.kind === "item");
              if (first) groupStore().addItemToGroup(null, itemOf(first));
              close();
            }}>
              New Group
            </button>
          ) : (
            <>
              {rowMenu(menu.row).map((entry) => (
                <button key={entry.text} type="button" className="px-2 py-0.5 text-left hover:bg-gray-800" onClick={() => {
                  entry.run();
                  close();
                }}>
                  {entry.text}
                </button>
              ))}
              <div className="px-2 pt-0.5 text-gray-400">Assign to slot</div>
              <div className="grid grid-cols-8 gap-0.5 px-2 pb-0.5">
                {Array.from({ length: SLOT_COUNT }, (_, i) => i + 1).map((slot) => (
                  <button key={slot} type="button" className="rounded bg-gray-800 hover:bg-gray-700" onClick={() => {
                    assign(menu.row, slot);
                    close();
                  }}>
                    {slot}
                  </button>
                ))}
              </div>
            </>
          )}
        </div>
      )}
    </HudPanelFrame>
  );
}
