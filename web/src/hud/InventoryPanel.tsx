// The HUD's inventory panel in its dockable frame: held items with icon letter, name, quantity
// and key slot, item groups as one row with their active item, a row menu (drop amounts, sell,
// slot assignment, leaving a group) and the panel menu's "New Group".
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { keyBindingStore } from "../keys/keyBindingStore";
import { zoneOf } from "../keys/weaponSlots";
import { pickupCapOf, setPickupCap } from "../itemStore/pickupCaps";
import { SLOT_COUNT } from "../keys/weaponSlots";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../stores/useGameStores";
import { legacyListKey } from "./legacy/legacyMenus";
import { HudPanelFrame } from "./HudPanelFrame";
import { ItemIcon } from "./ItemIcon";
import { bindWeaponSlotKey } from "./weaponSlotKey";
import { REBIND_TIMEOUT_MS, rebindStep } from "./legacy/weaponRebind";
import { dropChoices, dropChoiceText, inventoryRows, NEW_GROUP_HINT, NO_ITEMS, quantityText, sellText, unassignText, type InventoryRow } from "./inventoryPanelRules";

export interface InventoryPanelProps {
  /** Items the class's skill logic blocks. */
  blocked?(itemId: number): boolean;
  /** Where the docked panel sits (class names of its place). */
  dockedClassName?: string;
  /** "Inventory Fire": use the selected row's item and hold fire until `release`. */
  fire?: { use(itemId: number): void; release(): void };
}

const DRAG_TYPE = "application/x-morvask-item";
const REBIND_PROMPT = "Press key or click...";
const PICKUP_HINT = "Soft cap: walkover auto-pickup stops at it — manual picks (menu/spacebar) override";

type Rebind = { slot: number; startedAt: number; note: string } | null;

/** "Reassign Key": the next key (not a lone modifier) binds the slot; Escape or a click cancels; 10 s times out. */
function useWeaponRebind(rebind: Rebind, setRebind: (r: Rebind) => void) {
  useEffect(() => {
    if (!rebind || rebind.note !== REBIND_PROMPT) return;
    const finish = (note: string) => {
      setRebind({ ...rebind, note });
      setTimeout(() => setRebind(null), 2000);
    };
    const onKey = (e: KeyboardEvent) => {
      const step = rebindStep(rebind.slot, e, performance.now() - rebind.startedAt);
      if (step.kind === "waiting") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (step.kind === "bound") bindWeaponSlotKey(rebind.slot, step.binding);
      finish(step.text);
    };
    const onClick = () => finish("Rebind cancelled");
    const timer = setTimeout(() => finish("Rebind timed out"), Math.max(0, REBIND_TIMEOUT_MS - (performance.now() - rebind.startedAt)));
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousedown", onClick, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousedown", onClick, true);
    };
  }, [rebind, setRebind]);
}

/** The own auto-pickup limit of an item: a slider up to the item's limit (or a sensible top) and a clear. */
function AutoPickupSlider({ itemId, held, maxAllowed, limit }: { itemId: number; held: number; maxAllowed: number; limit: number | null }) {
  const top = maxAllowed !== 0 ? Math.abs(maxAllowed) : Math.max(100, held * 2);
  const [, redraw] = useState(0);
  const set = (v: number | null) => {
    setPickupCap(currentZone(), itemId, v ?? undefined);
    redraw((n) => n + 1);
  };
  return (
    <label className="flex items-center gap-1 px-2 py-0.5" title={PICKUP_HINT}>
      <span className="text-gray-400">Auto-pickup</span>
      <input type="range" aria-label="Auto-pickup limit" min={0} max={top} value={limit ?? top} className="w-20" onChange={(e) => set(Number(e.target.value))} />
      <span className="w-8 text-right">{limit ?? "—"}</span>
      {limit !== null && (
        <button type="button" className="text-gray-400 hover:text-white" onClick={() => set(null)}>
          ×
        </button>
      )}
    </label>
  );
}

/** The zone whose pick-up caps the walk-over pickup keeps to. */
const currentZone = () => zoneOf(keyBindingStore().getState().currentZoneKey);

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
  const [renaming, setRenaming] = useState<string | null>(null);
  const [rebind, setRebind] = useState<Rebind>(null);
  useWeaponRebind(rebind, setRebind);

  const selected = usePlaygroundStore((s) => s.selectedInventoryIndex);
  const keyed = useRef({ rows, fire, rebinding: false });
  keyed.current = { rows, fire, rebinding: rebind !== null };

  // The list keys of the active bindings (not while typing): move the selection, use the selected row.
  useEffect(() => {
    let firing = false;
    const down = (e: KeyboardEvent) => {
      if (typing(e.target) || keyed.current.rebinding) return;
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
    if (row.slot !== null) {
      const slot = row.slot;
      entries.push({ text: "Reassign Key", run: () => setRebind({ slot, startedAt: performance.now(), note: REBIND_PROMPT }) });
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
      {rebind && <div data-testid="inventory-rebind" className="px-1 text-amber-300">{rebind.note}</div>}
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
              draggable
              onDragStart={(e) => e.dataTransfer.setData(DRAG_TYPE, String(id))}
              onDragOver={(e) => row.kind === "group" && e.dataTransfer.types.includes(DRAG_TYPE) && e.preventDefault()}
              onDrop={(e) => {
                const dragged = Number(e.dataTransfer.getData(DRAG_TYPE));
                if (row.kind !== "group" || !Number.isInteger(dragged) || dragged <= 0) return;
                e.preventDefault();
                groupStore().addItemToGroup(row.group.id, dragged);
              }}
            >
              <ItemIcon item={byId.get(id)} name={name} />
              <span className="flex-1 truncate">
                {row.kind === "group" &&
                  (renaming === row.group.id ? (
                    <input
                      autoFocus
                      aria-label="Group name"
                      className="input-neon w-20"
                      defaultValue={row.group.name}
                      onKeyDown={(e) => {
                        e.stopPropagation();
                        if (e.key === "Enter") (e.target as HTMLInputElement).blur();
                        if (e.key === "Escape") setRenaming(null);
                      }}
                      onBlur={(e) => {
                        if (renaming && e.target.value.trim()) groupStore().renameGroup(row.group.id, e.target.value.trim());
                        setRenaming(null);
                      }}
                    />
                  ) : (
                    <span className="text-cyan-300" title="Double-click to rename" onDoubleClick={() => setRenaming(row.group.id)}>
                      {row.group.name}:{" "}
                    </span>
                  ))}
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
              <AutoPickupSlider itemId={itemOf(menu.row)} held={menu.row.quantity} maxAllowed={num(byId.get(itemOf(menu.row)), "maxAllowed")} limit={pickupCapOf(currentZone(), itemOf(menu.row)) ?? null} />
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
