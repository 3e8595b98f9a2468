// Play mode's windows: the F3 "Performance Debug" panel, the "Store" and "Inventory" windows and
// the key-binding help.
import { useState } from "react";
import type { Item } from "../../formats/itm";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { formatBinding } from "../../keys/keyBindings";
import { useInventoryStore } from "../../stores/useGameStores";
import { MAX_FPS_CHOICES, SWITCH_LABELS } from "./debugSwitches";
import { playUiStore, usePlayUi } from "./playUiStore";
import { ammoBoxOf, ammoTooltip, num, price, storeCategories, storeItemsOf, withQuantity } from "./storeRules";

const windowFrame = "absolute z-30 rounded border border-cyan-500/60 bg-gray-900/95 p-2 text-xs text-gray-200";
const button = "rounded bg-gray-700 px-2 py-0.5 disabled:opacity-40";

export function DebugPanel() {
  const switches = usePlayUi((s) => s.switches);
  const set = playUiStore.getState().setSwitch;
  return (
    <div className={`${windowFrame} left-2 top-12 w-56`} data-testid="play-debug-panel">
      <div className="mb-1 font-bold text-cyan-300">Performance Debug</div>
      {SWITCH_LABELS.map(([name, label]) => (
        <label key={name} className="flex items-center gap-1">
          <input type="checkbox" checked={Boolean(switches[name])} onChange={(e) => set(name, e.target.checked)} />
          {label}
        </label>
      ))}
      <label className="mt-1 flex items-center gap-1">
        Max FPS
        <select className="bg-gray-800" value={switches.maxFPS} onChange={(e) => set("maxFPS", Number(e.target.value))}>
          {MAX_FPS_CHOICES.map((n) => (
            <option key={n} value={n}>
              {n === 0 ? "Unlimited" : n}
            </option>
          ))}
        </select>
      </label>
      <div className="mt-1 text-gray-500">Press F3 to toggle this panel</div>
    </div>
  );
}

function ItemDetails({ item, items }: { item: Item; items: readonly Item[] }) {
  const inv = useInventoryStore((s) => s);
  const [quantity, setQuantity] = useState(1);
  const owned = inv.getInventoryQuantity(item.id);
  const buy = num(item, "buyPrice");
  const sell = num(item, "sellPrice");
  const box = ammoBoxOf(item, items);
  const change = (by: number) => setQuantity(Math.max(1, quantity + by));
  const ammo = box && (
    <div className="mt-2 rounded border border-gray-700 p-1" data-testid="ammo-box">
      <div>Buy Ammo — {box.ammo.name}</div>
      <div>{inv.getInventoryQuantity(box.ammo.id)} owned</div>
      <div>
        {price(box.unitPrice)}/ea · clip = {box.clip}
      </div>
      <div className="flex gap-1">
        {[1, 3, 5, 10].map((clips) => (
          <button key={clips} type="button" className={button} title={ammoTooltip(box, clips)} disabled={inv.cash < clips * box.clip * box.unitPrice} onClick={() => inv.buyItem(box.ammo.id, clips * box.clip)}>
            {clips}x
          </button>
        ))}
      </div>
    </div>
  );
  return (
    <div>
      <div className="font-bold">{item.name}</div>
      <div className="text-gray-400">{typeof item.description === "string" && item.description ? item.description : "No description"}</div>
      <div>Unit Price: {price(buy)}</div>
      <div>Sell Value: {price(sell)}</div>
      <div>Owned: {owned}</div>
      <div className="flex items-center gap-1">
        Quantity
        <button type="button" className={button} onClick={() => change(-10)}>-10</button>
        <button type="button" className={button} onClick={() => change(-1)}>-</button>
        <span>{quantity}</span>
        <button type="button" className={button} onClick={() => change(1)}>+</button>
        <button type="button" className={button} onClick={() => change(10)}>+10</button>
      </div>
      <div style={{ color: inv.cash >= buy * quantity ? "#22c55e" : undefined }}>Total Buy: {price(buy * quantity)}</div>
      <div>Total Sell: {price(sell * quantity)}</div>
      {box && owned > 0 ? (
        <>
          {ammo}
          <button type="button" className={button} disabled={owned < quantity} onClick={() => inv.sellItem(item.id, quantity)}>
            Sell Weapon ({price(sell * quantity)})
          </button>
        </>
      ) : (
        <>
          <div className="mt-1 flex gap-1">
            <button type="button" className={button} disabled={inv.cash < buy * quantity} onClick={() => inv.buyItem(item.id, quantity)}>
              {withQuantity("Buy", quantity)}
            </button>
            <button type="button" className={button} disabled={owned < quantity} onClick={() => inv.sellItem(item.id, quantity)}>
              {withQuantity("Sell", quantity)}
            </button>
          </div>
          {ammo}
        </>
      )}
    </div>
  );
}

export function StoreWindow() {
  const items = useInventoryStore((s) => s.storeItems);
  const cash = useInventoryStore((s) => s.cash);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState<string | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const categories = storeCategories(items, search);
  const shown = category ? storeItemsOf(items, category, search) : [];
  const item = items.find((i) => i.id === chosen);
  return (
    <div className={`${windowFrame} left-1/2 top-16 flex h-[28rem] w-[44rem] -translate-x-1/2 flex-col`} data-testid="play-store">
      <div className="mb-1 flex items-center justify-between">
        <span className="font-bold text-cyan-300">Store</span>
        <span>{price(cash)}</span>
        <button type="button" className={button} onClick={() => playUiStore.getState().patch({ storeOpen: false })}>Close (F10)</button>
      </div>
      <input className="mb-1 bg-gray-800 px-1" placeholder="Search..." value={search} onChange={(e) => setSearch(e.target.value)} />
      <div className="flex min-h-0 flex-1 gap-2">
        <div className="w-40 overflow-auto">
          {items.length === 0 && <div>No items loaded</div>}
          {categories.map((c) => (
            <button key={c.name} type="button" className={`block w-full text-left ${c.name === category ? "text-cyan-300" : ""}`} onClick={() => setCategory(c.name)}>
              {c.name} ({c.count})
            </button>
          ))}
        </div>
        <div className="w-48 overflow-auto">
          {!category ? <div>Select a category</div> : shown.length === 0 ? <div>No items match search</div> : null}
          {shown.map((i) => (
            <button key={i.id} type="button" className={`block w-full text-left ${i.id === chosen ? "text-cyan-300" : ""}`} onClick={() => setChosen(i.id)}>
              {i.name}
            </button>
          ))}
        </div>
        <div className="min-w-0 flex-1 overflow-auto">{item ? <ItemDetails key={item.id} item={item} items={items} /> : <div>Select an item</div>}</div>
      </div>
    </div>
  );
}

export function InventoryWindow() {
  const inventory = useInventoryStore((s) => s.inventory);
  const items = useInventoryStore((s) => s.allItems);
  const utilities = useInventoryStore((s) => s.activeUtilities);
  const [pos, setPos] = useState(() => ({ x: window.innerWidth - 260, y: window.innerHeight - 400 }));
  const onPointerDown = (e: React.PointerEvent) => {
    const start = { x: e.clientX, y: e.clientY, px: pos.x, py: pos.y };
    const move = (m: PointerEvent) => setPos({ x: start.px + m.clientX - start.x, y: start.py + m.clientY - start.y });
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const slots = keyBindingStore().getState().weaponSlots;
  const slotOf = (id: number) => slots.find((s) => s.itemId === id)?.slot;
  const held = inventory.filter((e) => e.quantity > 0);
  return (
    <div className="fixed z-30 w-60 rounded border border-cyan-500/60 bg-gray-900/95 p-2 text-xs text-gray-200" style={{ left: pos.x, top: pos.y }} data-testid="play-inventory">
      <div className="mb-1 flex cursor-move items-center justify-between" onPointerDown={onPointerDown}>
        <span className="font-bold text-cyan-300">Inventory</span>
        <button type="button" className={button} onClick={() => playUiStore.getState().patch({ inventoryOpen: false })}>Close (I)</button>
      </div>
      {held.length === 0 && <div>Empty</div>}
      {held.map((e) => {
        const slot = slotOf(e.itemId);
        return (
          <div key={e.itemId} className="flex justify-between">
            <span>
              {items.find((i) => i.id === e.itemId)?.name ?? `#${e.itemId}`} ×{e.quantity}
            </span>
            <span className="text-gray-400">
              {utilities.includes(e.itemId) && "On "}
              {slot !== undefined && `Weapon ${slot}${slot === 1 ? " (Fire)" : slot === 5 ? " (Grenade)" : ""}`}
            </span>
          </div>
        );
      })}
    </div>
  );
}

export function KeyHelp({ onClose }: { onClose(): void }) {
  const bindings = keyBindingStore().getState().getActiveKeybindings();
  return (
    <div className={`${windowFrame} left-1/2 top-16 max-h-[70%] w-80 -translate-x-1/2 overflow-auto`} data-testid="play-key-help">
      <div className="mb-1 flex justify-between">
        <span className="font-bold text-cyan-300">Key Bindings</span>
        <button type="button" className={button} onClick={onClose}>Close</button>
      </div>
      {bindings.filter((b) => b.implemented).map((b) => (
        <div key={b.action} className="flex justify-between">
          <span>{b.action}</span>
          <span className="text-gray-400">{formatBinding(b)}</span>
        </div>
      ))}
    </div>
  );
}
