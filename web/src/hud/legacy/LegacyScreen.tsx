// The classic game screen over the game canvas: one canvas painted every animation frame from the
// readers' snapshots with the zone's skin, the right-click menus, the scroll and menu buttons and
// the resize handles. Layout changes are stored under "legacyUi.sizes".
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { isRecord, readStored, writeStored } from "../../stores/persisted";
import { useInventoryStore } from "../../stores/useGameStores";
import type { SkinArt } from "./legacyArt";
import { drawLegacyScreen, gaugeArtHeight, LINE_PX, radarView, type LegacyFrame, type RadarActorDot } from "./legacyDraw";
import { legacyScreen, LEGACY_SIZES_KEY, readLegacySizes, type LegacySizes } from "./legacyLayout";
import { legacySkinStore } from "./legacyMenuLook";
import { inventoryMenu, legacyListKey, messageMenu, nextFontSize, playerMenu, type MenuEntry } from "./legacyMenus";
import { rebindPrompt, rebindStep, REBIND_TIMEOUT_MS } from "./weaponRebind";
import { MESSAGE_CHANNELS, type MessageLine } from "./legacyMessages";
import { notepadPlayerRows, notepadSplit, playerCountText, weightText, type InventoryLine, type NotepadPlayer, type NotepadRow } from "./legacyNotepad";
import { readLegacySkin, skinFromArchive, type LegacySkin } from "./legacySkin";

export interface LegacyInventoryLine extends InventoryLine {
  itemId: number;
  isWeapon?: boolean;
  /** The weapon slot it is in, if any. */
  slot?: number | null;
  /** The own auto-pickup limit, when set. */
  autopickup?: number | null;
}

export interface LegacyScreenProps {
  /** The zone configuration's text (the skin's source). */
  cfgText: string;
  loadArt(skin: LegacySkin): Promise<SkinArt>;
  gauges(): LegacyFrame["gauges"];
  radar(): { centre: { x: number; y: number } | null; actors: readonly RadarActorDot[] };
  minimap(): { image: CanvasImageSource | null; mapW: number; mapH: number };
  radarZoom(): number;
  players(): readonly NotepadPlayer[];
  ownTeam(): number | string | null;
  inventory(): readonly LegacyInventoryLine[];
  weight(): { carried: number; normalMax: number };
  messages(): readonly MessageLine[];
  /** Game actions of the menus and keys: "use", "sell", "drop-one", "follow", "spectate"…, on an item or a player. */
  onAction(action: string, target: { itemId?: number; name?: string }): void;
  onMenu(): void;
  /** Weapon slots with their keys' names, for the inventory menu. */
  weaponSlots(): { slot: number; key: string }[];
  /** A line in the feedback channel. */
  feedback(text: string): void;
  /** Stores a weapon slot's new key. */
  bindWeaponKey(slot: number, binding: { code: string; shift: boolean; ctrl: boolean; alt: boolean }): void;
  /** A left or right click on the radar at a world point (Shift held or not). */
  onRadarClick?(button: number, world: { x: number; y: number }, shift: boolean): void;
  onRadarDoubleClick?(): void;
}

type OpenMenu = { x: number; y: number; entries: MenuEntry[]; target: { itemId?: number; name?: string; kind: "inventory" | "player" | "message" } };

function storedSizes(): LegacySizes {
  return readLegacySizes(readStored(LEGACY_SIZES_KEY) ?? undefined);
}

function saveSizes(patch: Partial<LegacySizes>): void {
  const v = readStored(LEGACY_SIZES_KEY);
  writeStored(LEGACY_SIZES_KEY, { ...(isRecord(v) ? v : {}), ...patch });
  window.dispatchEvent(new Event("legacyui-reskin"));
}

function skinFor(cfgText: string, sizes: LegacySizes): LegacySkin {
  const skin = readLegacySkin(cfgText);
  if (sizes.skin === "uiart") return skinFromArchive(skin, "uiart");
  if (sizes.skin === "uimode") return skinFromArchive(skin, "UIMode");
  return skin;
}

export function LegacyScreen(props: LegacyScreenProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [size, setSize] = useState({ w: window.innerWidth, h: window.innerHeight });
  const [sizes, setSizes] = useState(storedSizes);
  const [art, setArt] = useState<SkinArt | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [scrollBack, setScrollBack] = useState(0);
  const [hidden, setHidden] = useState<Set<string>>(() => new Set());
  const [selectedPlayer, setSelectedPlayer] = useState<string | null>(null);
  const [selectedItem, setSelectedItem] = useState<number | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const skin = useMemo(() => skinFor(props.cfgText, sizes), [props.cfgText, sizes.skin]); // eslint-disable-line react-hooks/exhaustive-deps
  const screen = legacyScreen(size.w, size.h, sizes, gaugeArtHeight(art));
  const view = useRef({ screen, sizes, skin, art, scrollBack, hidden, selectedPlayer, selectedItem, rows: [] as NotepadRow[], items: [] as LegacyInventoryLine[] });
  Object.assign(view.current, { screen, sizes, skin, art, scrollBack, hidden, selectedPlayer, selectedItem });

  useEffect(() => {
    const reskin = () => setSizes(storedSizes());
    const resize = () => setSize({ w: canvasRef.current?.parentElement?.clientWidth || window.innerWidth, h: canvasRef.current?.parentElement?.clientHeight || window.innerHeight });
    resize();
    window.addEventListener("legacyui-reskin", reskin);
    window.addEventListener("resize", resize);
    return () => {
      window.removeEventListener("legacyui-reskin", reskin);
      window.removeEventListener("resize", resize);
    };
  }, []);

  useEffect(() => {
    let live = true;
    void props.loadArt(skin).then(
      (loaded) => {
        if (!live) return;
        setArt(loaded);
        legacySkinStore.setState({ loaded: { art: loaded, metrics: skin.metrics } });
      },
      (err) => console.error("[LegacyUI] failed to load skin entry", err),
    );
    return () => {
      live = false;
      legacySkinStore.setState({ loaded: null });
    };
  }, [skin]); // eslint-disable-line react-hooks/exhaustive-deps

  // One paint per animation frame from the readers' snapshots.
  useEffect(() => {
    let frame = 0;
    const paint = () => {
      frame = requestAnimationFrame(paint);
      const ctx = canvasRef.current?.getContext("2d");
      if (!ctx) return;
      const p = propsRef.current;
      const v = view.current;
      const players = p.players();
      v.rows = notepadPlayerRows(players, p.ownTeam(), v.sizes.sortByName);
      v.items = [...p.inventory()];
      const weight = p.weight();
      const minimap = p.minimap();
      drawLegacyScreen(ctx, {
        screen: v.screen, sizes: v.sizes, skin: v.skin, art: v.art, now: performance.now(), clock: new Date(),
        gauges: p.gauges(),
        radar: { ...p.radar(), minimap: minimap.image, mapW: minimap.mapW, mapH: minimap.mapH, zoom: p.radarZoom() },
        messages: p.messages(), scrollBack: v.scrollBack, hiddenChannels: v.hidden,
        players: v.rows, playerCount: playerCountText(String(v.skin.metrics.playerListCountString), players.length + 1), selectedPlayer: v.selectedPlayer,
        inventory: v.items, selectedInventory: v.selectedItem, weight: weightText(weight.carried, weight.normalMax, Number(v.skin.metrics.displayEncumbrance) !== 0),
      });
    };
    frame = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(frame);
  }, []);

  // The list keys of the active bindings (not while typing).
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement) return;
      const key = legacyListKey(keyBindingStore().getState().getActiveKeybindings(), e);
      if (!key) return;
      const v = view.current;
      if (key.kind === "fire") {
        const item = v.selectedItem !== null ? v.items[v.selectedItem] : undefined;
        if (item && !e.repeat) propsRef.current.onAction("use", { itemId: item.itemId });
      } else if (key.kind === "inventory" && v.items.length > 0) {
        setSelectedItem((i) => (i === null ? (key.step > 0 ? 0 : v.items.length - 1) : Math.min(v.items.length - 1, Math.max(0, i + key.step))));
      } else if (key.kind === "player") {
        const names = v.rows.flatMap((r) => (r.kind === "player" ? [r.name] : []));
        if (names.length === 0) return;
        const at = v.selectedPlayer === null ? -1 : names.indexOf(v.selectedPlayer);
        setSelectedPlayer(names[at < 0 ? (key.step > 0 ? 0 : names.length - 1) : Math.min(names.length - 1, Math.max(0, at + key.step))]);
      } else return;
      e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  /** The notepad row under a point: a player's name or an inventory line's index. */
  const rowAt = (x: number, y: number): { player?: string; item?: number } | null => {
    const n = screen.notepad;
    if (x < n.x || y < n.y || y > n.y + n.h) return null;
    const metric = skin.metrics;
    const split = notepadSplit(n.h, sizes.listSplit);
    if (y < n.y + split.players) {
      const i = Math.floor((y - (n.y + Number(metric.notepadListBoxTop) + Number(metric.playerListBoxTopHeight))) / LINE_PX);
      const row = view.current.rows[i];
      return row?.kind === "player" ? { player: row.name } : null;
    }
    const i = Math.floor((y - (n.y + split.players + Number(metric.inventoryListBoxTopHeight))) / LINE_PX);
    return i >= 0 && i < view.current.items.length ? { item: i } : null;
  };

  const inside = (r: { x: number; y: number; w: number; h: number }, x: number, y: number) => x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;

  const openMenu = (e: ReactMouseEvent) => {
    const box = canvasRef.current?.getBoundingClientRect();
    if (!box) return;
    const x = e.clientX - box.left;
    const y = e.clientY - box.top;
    const hit = rowAt(x, y);
    const inv = useInventoryStore.getState();
    if (hit?.player) {
      e.preventDefault();
      setSelectedPlayer(hit.player);
      const name = hit.player;
      const lower = name.toLowerCase();
      const entries = playerMenu({
        ignored: inv.ignoreList.some((a) => a.toLowerCase() === lower),
        marked: inv.markedPlayers.some((a) => a.toLowerCase() === lower),
        sortByName: sizes.sortByName, panelOpaque: sizes.panelOpaque, listFont: sizes.listFont, invFont: sizes.invFont,
      });
      setMenu({ x, y, entries, target: { kind: "player", name } });
    } else if (hit?.item !== undefined) {
      e.preventDefault();
      setSelectedItem(hit.item);
      const line = view.current.items[hit.item];
      if (!line) return;
      setMenu({ x, y, entries: inventoryEntries(line), target: { kind: "inventory", itemId: line.itemId } });
    } else if (inside(screen.message, x, y)) {
      e.preventDefault();
      setMenu({ x, y, entries: messageMenu(sizes.chatOpaque, hidden), target: { kind: "message" } });
    }
  };

  const inventoryEntries = (line: LegacyInventoryLine): MenuEntry[] =>
    inventoryMenu({ name: line.name, quantity: line.quantity, isWeapon: line.isWeapon === true, autopickup: line.autopickup ?? null, slots: props.weaponSlots(), slot: line.slot ?? null });

  /** "Reassign Key": the next key (Esc cancels, 10 s at most) becomes the slot's key. */
  const reassign = (slot: number) => {
    props.feedback(rebindPrompt(slot));
    const started = performance.now();
    const finish = (text: string) => {
      window.removeEventListener("keydown", onKey, true);
      clearTimeout(timer);
      props.feedback(text);
    };
    const onKey = (e: KeyboardEvent) => {
      const outcome = rebindStep(slot, e, performance.now() - started);
      if (outcome.kind === "waiting") return;
      e.preventDefault();
      e.stopPropagation();
      if (outcome.kind === "bound") props.bindWeaponKey(slot, outcome.binding);
      finish(outcome.text);
    };
    const timer = setTimeout(() => finish("Rebind timed out"), REBIND_TIMEOUT_MS);
    window.addEventListener("keydown", onKey, true);
  };

  const run = (m: OpenMenu, action: string) => {
    setMenu(null);
    const { name } = m.target;
    const inv = useInventoryStore.getState();
    switch (action) {
      case "pm":
        window.dispatchEvent(new CustomEvent("legacy-chat-prefill", { detail: `:${name}:` }));
        return;
      case "ignore":
        if (name) inv.toggleIgnore(name);
        return;
      case "mark":
        if (name) inv.toggleMark(name);
        return;
      case "sort":
        return saveSizes({ sortByName: !sizes.sortByName });
      case "panel-opacity":
        return saveSizes({ panelOpaque: !sizes.panelOpaque });
      case "font":
        return saveSizes({ listFont: nextFontSize(sizes.listFont) });
      case "inv-font":
        return saveSizes({ invFont: nextFontSize(sizes.invFont) });
      case "message-opacity":
        return saveSizes({ chatOpaque: !sizes.chatOpaque });
      case "Show All":
        return setHidden(new Set());
      case "Hide All":
        return setHidden(new Set(MESSAGE_CHANNELS));
      case "Close":
        return;
      case "reassign": {
        const line = view.current.items.find((l) => l.itemId === m.target.itemId);
        if (line?.slot) reassign(line.slot);
        else props.feedback("Assign the weapon to a slot first");
        return;
      }
    }
    if (action.startsWith("filter-")) {
      const channel = action.slice("filter-".length);
      setHidden((h) => {
        const next = new Set(h);
        if (next.has(channel)) next.delete(channel);
        else next.add(channel);
        return next;
      });
      return;
    }
    props.onAction(action, { itemId: m.target.itemId, name });
  };

  // A drag of a resize handle: the new value from the pointer's travel, stored when released.
  const drag = (e: ReactMouseEvent, change: (dx: number, dy: number) => Partial<LegacySizes>) => {
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    let last: Partial<LegacySizes> = {};
    const move = (ev: MouseEvent) => {
      last = change(ev.clientX - start.x, ev.clientY - start.y);
      setSizes((s) => readLegacySizes({ ...s, ...last }));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      saveSizes(last);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  const handle = "absolute z-10 bg-transparent";
  const radarClick = (e: React.MouseEvent) => {
    if (!props.onRadarClick || (e.button !== 0 && e.button !== 2)) return;
    const area = e.currentTarget.getBoundingClientRect();
    const map = props.minimap();
    const view = radarView(map.mapW, map.mapH, screen.radar.w, props.radarZoom(), props.radar().centre);
    props.onRadarClick(e.button, { x: view.left + (e.clientX - area.left) / view.scale, y: view.top + (e.clientY - area.top) / view.scale }, e.shiftKey);
  };
  const { radar, message, notepad } = screen;
  return (
    <div data-testid="legacy-screen" data-radar-side={radar.w} className="pointer-events-none absolute inset-0 z-10">
      <canvas
        ref={canvasRef}
        width={size.w}
        height={size.h}
        className="pointer-events-none absolute left-0 top-0"
        style={{ width: size.w, height: size.h }}
      />
      {/* The painted panels take the pointer; the game view between them does not. */}
      {[radar, message, notepad, screen.gauges].map((r, i) => (
        <div key={i} className="pointer-events-auto absolute" style={{ left: r.x, top: r.y, width: r.w, height: r.h }} onContextMenu={openMenu} onMouseDown={r === radar ? radarClick : undefined} onDoubleClick={r === radar ? props.onRadarDoubleClick : undefined} onClick={(e) => {
          const box = canvasRef.current?.getBoundingClientRect();
          const hit = box && rowAt(e.clientX - box.left, e.clientY - box.top);
          if (hit?.player) setSelectedPlayer(hit.player);
          if (hit?.item !== undefined) setSelectedItem(hit.item);
        }} />
      ))}
      <button type="button" aria-label="Scroll chat up" className={`${handle} pointer-events-auto`} style={{ left: message.x + message.w - 18, top: message.y + 2, width: 16, height: 14 }} onClick={() => setScrollBack((b) => b + 1)} />
      <button type="button" aria-label="Scroll chat down" className={`${handle} pointer-events-auto`} style={{ left: message.x + message.w - 18, top: message.y + message.h - 16, width: 16, height: 14 }} onClick={() => setScrollBack((b) => Math.max(0, b - 1))} />
      <button type="button" className="pointer-events-auto absolute z-10 border border-gray-500 bg-neutral-800 px-2 text-xs text-gray-100" style={{ left: notepad.x + 4, top: Math.max(0, notepad.y + notepad.h - 38) }} onClick={props.onMenu}>
        Menu
      </button>
      <div title="Resize radar" className={`${handle} pointer-events-auto cursor-nwse-resize`} style={{ left: radar.x - 4, top: radar.y - 4, width: 10, height: 10 }} onMouseDown={(e) => drag(e, (dx, dy) => ({ radar: Math.round(radar.w - (dx + dy) / 2) }))} />
      <input
        type="range"
        aria-label="Map dimming"
        title={`Map dimming: ${Math.round(sizes.radarAlpha * 100)}%`}
        min={0}
        max={1}
        step={0.05}
        value={sizes.radarAlpha}
        className="pointer-events-auto absolute h-2 w-20 opacity-40 hover:opacity-100"
        style={{ left: radar.x + 12, top: radar.y + 2 }}
        onChange={(e) => saveSizes({ radarAlpha: Number(e.target.value) })}
      />
      <div title="Resize chat" className={`${handle} pointer-events-auto cursor-ns-resize`} style={{ left: message.x, top: message.y - 3, width: message.w, height: 6 }} onMouseDown={(e) => drag(e, (_dx, dy) => ({ msgH: Math.round(message.h - dy) }))} />
      <div title="Resize player list / inventory split" className={`${handle} pointer-events-auto cursor-ns-resize`} style={{ left: notepad.x, top: notepad.y + notepadSplit(notepad.h, sizes.listSplit).players - 3, width: notepad.w, height: 6 }} onMouseDown={(e) => drag(e, (_dx, dy) => ({ listSplit: notepad.h > 0 ? sizes.listSplit + dy / notepad.h : sizes.listSplit }))} />
      <div title="Resize player list" className={`${handle} pointer-events-auto cursor-ew-resize`} style={{ left: notepad.x - 3, top: notepad.y, width: 6, height: notepad.h }} onMouseDown={(e) => drag(e, (dx) => ({ notepadW: Math.round(notepad.w - dx) }))} />
      {menu && <LegacyMenu menu={menu} onRun={(a) => run(menu, a)} onClose={() => setMenu(null)} metrics={skin.metrics} />}
    </div>
  );
}

function LegacyMenu({ menu, onRun, onClose, metrics }: { menu: OpenMenu; onRun(action: string): void; onClose(): void; metrics: LegacySkin["metrics"] }) {
  const [sub, setSub] = useState<MenuEntry[] | null>(null);
  const css = (n: number | string) => `#${(Number(n) & 0xffffff).toString(16).padStart(6, "0")}`;
  const entries = sub ?? menu.entries;
  return (
    <div
      data-testid="legacy-menu"
      className="pointer-events-auto absolute z-20 min-w-40 text-xs"
      style={{ left: Math.min(menu.x, window.innerWidth - 170), ...(menu.y > window.innerHeight / 2 ? { bottom: window.innerHeight - menu.y } : { top: menu.y }), background: css(metrics.menuFillColor), border: `1px solid ${css(metrics.menuBorderColor)}`, color: "#ffffff" }}
      onMouseLeave={onClose}
    >
      <div className="px-2 py-0.5 font-bold" style={{ background: css(metrics.menuBorderColor) }}>
        {menu.target.name ?? (menu.target.kind === "message" ? "Messages" : "Item")}
      </div>
      {entries.map((e) => (
        <button
          type="button"
          key={e.label}
          className="block w-full px-2 py-0.5 text-left hover:bg-white/20"
          onClick={() => (e.submenu ? setSub(e.submenu) : e.action ? onRun(e.action) : undefined)}
        >
          {e.label}
          {e.submenu ? " ▸" : ""}
        </button>
      ))}
    </div>
  );
}
