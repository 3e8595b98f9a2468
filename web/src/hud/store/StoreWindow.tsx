// The item store window (F10): list modes, search, categories, text size, the list with held
// counts, the selected item's details, buying, selling, bundles, equipping and the loadout panel.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Item } from "../../formats/itm";
import { ammoOf } from "../../itemStore/buying";
import {
  ALL_ITEMS, BROWSE_REPEAT_MS, categoriesOf, clampTextSize, DETAILS_DELAY_MS, isEquippable, itemsOfMode, nextListMode, RepeatGate,
  stepIndex, STORE_HINT, TEXT_SIZE, visibleItems, type ListMode,
} from "../../itemStore/storeList";
import { useInventoryStore } from "../../stores/useGameStores";
import { isFireKey } from "./fireKey";
import { ItemIcon } from "./ItemIcon";
import { LoadoutPanel } from "./LoadoutPanel";
import type { StoreSession } from "./storeSession";

export interface StoreWindowProps {
  session: StoreSession;
  connected: boolean;
  onClose(): void;
  /** Makes the item the current weapon. */
  equip(item: Item): void;
  say(text: string): void;
  playUiSound(name: string): void;
}

const button = "rounded border border-cyan-500/60 px-2 py-0.5 text-cyan-200 hover:bg-cyan-500/20 disabled:opacity-40";

export function StoreWindow({ session, connected, onClose, equip, say, playUiSound }: StoreWindowProps) {
  const [mode, setMode] = useState<ListMode>("purchasable");
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(ALL_ITEMS);
  const [textSize, setTextSize] = useState<number>(TEXT_SIZE.initial);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [detailsId, setDetailsId] = useState<number | null>(null);
  const [loadoutOpen, setLoadoutOpen] = useState(false);
  const cash = useInventoryStore((s) => s.cash);
  const inventory = useInventoryStore((s) => s.inventory);
  const heldOf = (id: number) => inventory.find((e) => e.itemId === id)?.quantity ?? 0;
  const items = session.zoneItems();
  const modeItems = useMemo(() => itemsOfMode(items, mode, session.currentClass()), [items, mode, session]);
  const categories = useMemo(() => categoriesOf(modeItems), [modeItems]);
  const shown = useMemo(() => visibleItems(modeItems, search, category), [modeItems, search, category]);
  const selected = shown.find((i) => i.id === selectedId);
  const details = shown.find((i) => i.id === detailsId);
  const gate = useMemo(() => new RepeatGate(BROWSE_REPEAT_MS), []);

  useEffect(() => {
    const timer = setTimeout(() => setDetailsId(selectedId), DETAILS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [selectedId]);

  const show = (lines: string[]) => lines.forEach(say);
  const buy = (item: Item | undefined, bundle = false) => item && show(session.buy(item, 1, bundle));
  const sell = (item: Item | undefined) => item && show(session.sell(item, 1));
  const doEquip = (item: Item | undefined) => {
    if (item && isEquippable(item)) equip(item);
  };

  const keys = useRef({ shown, categories, category, selected });
  keys.current = { shown, categories, category, selected };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = keys.current;
      if (e.target instanceof HTMLInputElement && e.code !== "Escape") return;
      if (e.code === "Escape") {
        e.preventDefault();
        e.stopImmediatePropagation();
        onClose();
        return;
      }
      const vertical = e.code === "ArrowUp" || e.code === "ArrowDown";
      const horizontal = e.code === "ArrowLeft" || e.code === "ArrowRight";
      if (vertical || horizontal) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!gate.accept(performance.now())) return;
        const step = e.code === "ArrowUp" || e.code === "ArrowLeft" ? -1 : 1;
        if (e.shiftKey) {
          const at = stepIndex(k.categories.indexOf(k.category), step, k.categories.length);
          setCategory(k.categories[at] ?? ALL_ITEMS);
          return;
        }
        const at = stepIndex(k.shown.findIndex((i) => i.id === k.selected?.id), step, k.shown.length);
        if (at >= 0) setSelectedId(k.shown[at].id);
        playUiSound("noAmmo");
        return;
      }
      if (isFireKey(e)) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) buy(k.selected);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div data-testid="item-store" data-ui-panel className="absolute left-1/2 top-10 z-20 flex max-h-[80%] w-[52rem] max-w-[96%] -translate-x-1/2 flex-col rounded border border-cyan-500/60 bg-gray-950/95 p-2 text-gray-100" style={{ fontSize: textSize }}>
      <div className="mb-1 flex items-center gap-2">
        <span className="font-bold text-cyan-300">Item Store</span>
        <span className="text-gray-400">F10</span>
        <span data-testid="store-cash" className="text-yellow-300">${cash}</span>
        <button type="button" className={button} onClick={() => setMode(nextListMode(mode))} data-testid="store-mode">{mode}</button>
        <input
          className="input-neon flex-1 rounded bg-gray-900 px-1"
          placeholder="Search..."
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setCategory(ALL_ITEMS);
          }}
        />
        <button type="button" className={button} onClick={() => setTextSize(clampTextSize(textSize - 1))}>−</button>
        <button type="button" className={button} onClick={() => setTextSize(clampTextSize(textSize + 1))}>+</button>
        {connected && <button type="button" className={button} onClick={() => setLoadoutOpen((v) => !v)} title="Loadout panel — saved per (zone, class), auto re-bought each life">Loadout</button>}
        <button type="button" className={button} onClick={onClose}>×</button>
      </div>
      <div className="flex min-h-0 flex-1 gap-2">
        <div className="w-36 shrink-0 overflow-auto">
          {categories.map((c) => (
            <div key={c} className={`cursor-pointer px-1 ${c === category ? "bg-cyan-700/50" : "hover:bg-gray-800"}`} onClick={() => setCategory(c)}>{c}</div>
          ))}
        </div>
        <div className="min-w-0 flex-1 overflow-auto" data-testid="store-items">
          {shown.map((item) => (
            <div
              key={item.id}
              data-testid="store-item"
              className={`flex cursor-pointer items-center gap-2 px-1 ${item.id === selectedId ? "bg-cyan-700/50" : "hover:bg-gray-800"}`}
              onClick={() => setSelectedId(item.id)}
              onDoubleClick={() => doEquip(item)}
            >
              <ItemIcon item={item} size={textSize + 6} />
              <span className="flex-1 truncate">{item.name}</span>
              <span className="text-yellow-300">${Number(item.buyPrice) || 0}</span>
              <span className="w-10 text-right text-gray-400">{heldOf(item.id) || ""}</span>
            </div>
          ))}
        </div>
        <div className="w-56 shrink-0 overflow-auto" data-testid="store-details">
          {!details && <div className="text-gray-400">Select an item</div>}
          {details && (
            <div className="flex flex-col gap-1">
              <div className="flex items-center gap-2 font-bold"><ItemIcon item={details} size={32} />{details.name}</div>
              <div className="text-gray-400">{String(details.category || "Uncategorized")}</div>
              <div>Buy ${Number(details.buyPrice) || 0} · Sell ${Number(details.sellPrice) || 0} · Held {heldOf(details.id)}</div>
              {Number(details.maxAllowed) !== 0 && <div>Zone max {Math.abs(Number(details.maxAllowed))}</div>}
              {details.description ? <div className="whitespace-pre-wrap text-gray-300">{String(details.description)}</div> : null}
            </div>
          )}
          {selected && (
            <div className="mt-2 flex flex-wrap gap-1">
              <button type="button" className={button} onClick={() => buy(selected)}>Buy</button>
              {connected && ammoOf(selected, session.zoneData().items) && <button type="button" className={button} onClick={() => buy(selected, true)}>Buy + ammo</button>}
              <button type="button" className={button} disabled={heldOf(selected.id) === 0} onClick={() => sell(selected)}>Sell</button>
              {isEquippable(selected) && <button type="button" className={button} disabled={heldOf(selected.id) === 0} onClick={() => doEquip(selected)}>Equip</button>}
            </div>
          )}
        </div>
      </div>
      <div className="mt-1 text-gray-400">{STORE_HINT}</div>
      {loadoutOpen && connected && <LoadoutPanel session={session} selected={selected} say={say} />}
    </div>
  );
}
