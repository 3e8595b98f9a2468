// The loadout panel of the store (connected only): the class's loadout with its items, held and
// wanted counts, automatic re-buy, apply, clear, add, save this life's buys, and suggested setups.
import { useState } from "react";
import type { Item } from "../../formats/itm";
import { loadoutFromBuys, savedMessage, type Loadout } from "../../itemStore/loadouts";
import { loadoutOfSetup, orderSetups, resolveSetup, SUGGESTED_SETUPS, type SuggestedSetup } from "../../itemStore/suggestedSetups";
import { useInventoryStore } from "../../stores/useGameStores";
import type { StoreSession } from "./storeSession";

const button = "rounded border border-cyan-500/60 px-1.5 text-cyan-200 hover:bg-cyan-500/20";

export function LoadoutPanel({ session, selected, say }: { session: StoreSession; selected: Item | undefined; say(text: string): void }) {
  const [version, setVersion] = useState(0);
  useInventoryStore((s) => s.inventory);
  const loadout = session.loadout();
  const current = loadout ?? session.loadoutOrEmpty();
  const items = session.zoneData().items;
  const held = (id: number) => useInventoryStore.getState().getInventoryQuantity(id);
  const save = (next: Loadout | null) => {
    session.saveLoadout(next);
    setVersion(version + 1);
  };
  const className = session.currentClass()?.name ?? "default";
  const setups = orderSetups(SUGGESTED_SETUPS, session.classKey());
  const setupRow = (s: SuggestedSetup) => {
    const r = resolveSetup(s, session.zoneItems());
    return (
      <div key={`${s.className}/${s.name}`} className="border-t border-gray-700 py-1">
        <div className="flex gap-2">
          <span className="font-bold">{s.name}</span>
          <span className="text-gray-400">{r.items.length}/{s.items.length}</span>
          {r.missing.length > 0 && <span className="text-red-400">{r.missing.length} not in this zone</span>}
          <button type="button" className={button} onClick={() => save(loadoutOfSetup(r))}>use as my loadout</button>
        </div>
        <div className="text-gray-400">{r.items.map((i) => `${i.name} ×${i.qty}`).join(", ")}</div>
      </div>
    );
  };
  return (
    <div data-testid="loadout-panel" className="mt-2 max-h-72 overflow-auto rounded border border-fuchsia-500/60 p-2">
      <div className="mb-1 text-gray-400">Loadout panel — saved per (zone, class), auto re-bought each life</div>
      {!loadout && <div className="mb-1">No loadout for this class yet — buy your kit then “save buys”, add items below, or adopt a suggested setup.</div>}
      <div className="flex flex-wrap items-center gap-2">
        <span
          className="cursor-pointer font-bold text-fuchsia-300"
          title="click to rename"
          onClick={() => {
            const name = window.prompt("Loadout name", current.name);
            if (name?.trim()) save({ ...current, name: name.trim() });
          }}
        >
          {current.name}
        </span>
        <button type="button" className={button} title="re-buy each life" onClick={() => save({ ...current, autoApply: !current.autoApply })}>auto {current.autoApply ? "✓" : "✗"}</button>
        <button type="button" className={button} onClick={() => session.applyLoadout("now")}>apply now</button>
        <button type="button" className={button} onClick={() => save(null)}>clear</button>
        <button
          type="button"
          className={button}
          disabled={!selected}
          onClick={() => selected && !current.items.some((i) => i.id === selected.id) && save({ ...current, items: [...current.items, { id: selected.id, qty: 1 }] })}
        >
          + add
        </button>
        <button
          type="button"
          className={button}
          onClick={() => {
            const made = loadoutFromBuys(current, session.lifeBuys.entries());
            if (typeof made === "string") return say(made);
            save(made);
            say(savedMessage(made, className));
          }}
        >
          save this life’s buys
        </button>
      </div>
      {current.items.map((entry) => {
        const item = items.get(entry.id);
        const sold = Number(item?.buyPrice ?? 0) > 0;
        return (
          <div key={entry.id} className={`flex items-center gap-2 ${sold ? "" : "text-red-400"}`}>
            <span className="flex-1 truncate">{item?.name ?? `Item #${entry.id}`}{sold ? "" : " — not sold in this zone (the server refuses the buy)"}</span>
            <span className="text-gray-400">{held(entry.id)}/{entry.qty}</span>
            <input
              type="number"
              min={1}
              className="input-neon w-14 bg-gray-900"
              value={entry.qty}
              onChange={(e) => save({ ...current, items: current.items.map((i) => (i.id === entry.id ? { ...i, qty: Math.max(1, Math.floor(Number(e.target.value) || 1)) } : i)) })}
            />
            <button type="button" className={button} onClick={() => save({ ...current, items: current.items.filter((i) => i.id !== entry.id) })}>×</button>
          </div>
        );
      })}
      {setups.mine.map(setupRow)}
      {setups.others.length > 0 && (
        <details>
          <summary>other classes ({setups.others.length})</summary>
          {setups.others.map(setupRow)}
        </details>
      )}
    </div>
  );
}
