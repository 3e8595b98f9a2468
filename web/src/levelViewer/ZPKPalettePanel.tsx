// "ZPK Palette": the floating sprite palette of the level viewer (floors, objects, physics and
// vision pickers, and the level-object editor). The same panel fills the palette pop-out window.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { LvlLevel } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { lookupBloCategories } from "../services/categoryCache";
import { dirnamePath, joinPath, readTextAt } from "../services/fileAccess";
import { useMapViewerStore } from "../services/mapViewerStore";
import { readZoneSettings } from "../services/zoneSettings";
import { lioStore, useLioStore } from "../stores/lioStore";
import { useLocalServerStore } from "../stores/useLocalServerStore";
import { onSyncMessage, sendSyncMessage, setMapName, setMapPath } from "../windows/paletteSync";
import { LioEditorTab } from "./LioEditorTab";
import {
  ALL_OBJECTS, PANEL_DEFAULT, PANEL_MIN, PHYSICS_VALUES, THUMB_SIZES, VISION_VALUES, applyGroupHeights, archiveEntries, clampPanel,
  defaultFavourites, defaultPanelPosition, effectiveCategory, objectTabCategories, orderCategories, parseHighlightKey,
  physicsCellSize, physicsHeightGroup, spriteCells, type SpriteCell, type ThumbSizeKey,
} from "./paletteCells";
import { SpriteCellView, ValueGrid } from "./PaletteCellGrid";
import { paletteSprites } from "./paletteSprites";
import { paletteStore, usePaletteStore, type PaletteTab, type SelectedAsset } from "./paletteStore";
import { autoLoadZoneFiles } from "./zoneAutoLoad";
import { cfgFileKeys } from "./zoneCfgKeys";

export const UI_STATE_KEY = "zpkPalette_uiState";
export const STARRED_KEY = "zpkPalette_starredCategories";
export const STARS_APPLIED_KEY = "zpkPalette_defaultStarsApplied";
type PanelTab = PaletteTab | "lio";
const TABS: [PanelTab, string, string][] = [
  ["floors", "Floors", "Floor tiles"], ["objects", "Sprites", "Sprites/Objects"], ["physics", "Physics", "Physics tiles"],
  ["vision", "Vision", "Vision tiles"], ["lio", "LIO", "Level Interactive Objects"],
];

export interface ZPKPalettePanelProps {
  level: LvlLevel | null;
  levelName?: string;
  levelPath?: string | null;
  floorSprites: ReadonlyMap<number, ZpkSprite>;
  objectSprites: ReadonlyMap<number, ZpkSprite>;
  physicsZpk: ZpkSprite | null;
  visionZpk: ZpkSprite | null;
  onAssetSelect?(asset: SelectedAsset): void;
  onClose?(): void;
  zIndex?: number;
  onFocus?(): void;
  highlightedObjectId?: string | null;
  onHighlightClear?(): void;
  isPopout?: boolean;
  onOpenPhysicsFloorFill?(): void;
  onPolygonToolToggle?(): void;
  polygonToolActive?: boolean;
  onPhysicsHeightChange?(low: number[], high: number[]): void;
  onTerrainIdChange?(floorIndex: number, terrain: number): void;
  onPopoutChange?(open: boolean): void;
  pendingFormationRole?: string | null;
  onFormationAssign?(bloName: string, zpkName: string, frame: number): void;
}

interface UiState {
  position: { x: number; y: number };
  size: { width: number; height: number };
  thumbSizeKey: ThumbSizeKey;
}

function readJson<T>(key: string): T | null {
  try {
    return JSON.parse(localStorage.getItem(key) ?? "null") as T | null;
  } catch {
    return null;
  }
}

function initialUi(): UiState {
  const stored = readJson<Partial<UiState>>(UI_STATE_KEY);
  const size = stored?.size ?? PANEL_DEFAULT;
  return {
    position: stored?.position ?? defaultPanelPosition(window.innerWidth, window.innerHeight),
    size: { width: Math.max(PANEL_MIN, size.width), height: Math.max(PANEL_MIN, size.height) },
    thumbSizeKey: stored?.thumbSizeKey && stored.thumbSizeKey in THUMB_SIZES ? stored.thumbSizeKey : "L",
  };
}

export function ZPKPalettePanel(props: ZPKPalettePanelProps) {
  const { level, isPopout } = props;
  const store = usePaletteStore((s) => s);
  const index = useMapViewerStore((s) => s.zpkIndex);
  const lioEntries = useLioStore((s) => s.entries);
  const [tab, setTab] = useState<PanelTab>(store.activeTab);
  const [ui, setUi] = useState<UiState>(initialUi);
  const [frameCounts, setFrameCounts] = useState<Map<string, number>>(new Map());
  const pendingCounts = useRef<Map<string, number> | null>(null);
  const [categories, setCategories] = useState<ReturnType<typeof objectTabCategories> | null>(null);
  const [favourites, setFavourites] = useState<string[]>(() => readJson<string[]>(STARRED_KEY) ?? []);
  const [filter, setFilter] = useState("");
  const [highlight, setHighlight] = useState<{ tab: PanelTab; cellKey?: string; value?: number } | null>(null);
  const [menu, setMenu] = useState<{ kind: "terrain"; cell: SpriteCell; x: number; y: number } | { kind: "heights"; value: number; x: number; y: number } | null>(null);
  const autoLoaded = useRef(false);

  // ---- persistence and window fitting
  useEffect(() => {
    try {
      localStorage.setItem(UI_STATE_KEY, JSON.stringify(ui));
    } catch {
      // the panel still works from memory
    }
  }, [ui]);
  useEffect(() => {
    if (isPopout) return;
    const fit = () => setUi((u) => ({ ...u, position: clampPanel(u.position, u.size, { width: window.innerWidth, height: window.innerHeight }) }));
    fit();
    window.addEventListener("resize", fit);
    return () => window.removeEventListener("resize", fit);
  }, [isPopout]);

  // ---- cells
  const floorEntries = useMemo(() => archiveEntries(index.values(), "f_"), [index]);
  const objectEntries = useMemo(() => archiveEntries(index.values(), "o_"), [index]);
  const countOf = useCallback((e: { bloPath: string; zpkName: string }) => paletteSprites.peek(e.bloPath, e.zpkName)?.frames.length || frameCounts.get(`${e.bloPath}::${e.zpkName}`) || 1, [frameCounts]);
  const learnCount = useCallback((cell: SpriteCell, count: number) => {
    const key = `${cell.bloPath}::${cell.zpkName}`;
    if (frameCounts.get(key) === count) return;
    if (!pendingCounts.current) {
      pendingCounts.current = new Map();
      setTimeout(() => {
        const learnt = pendingCounts.current;
        pendingCounts.current = null;
        if (learnt) setFrameCounts((prev) => new Map([...prev, ...learnt]));
      }, 300);
    }
    pendingCounts.current.set(key, count);
  }, [frameCounts]);
  const floorCells = useMemo(() => spriteCells(floorEntries, countOf, level?.floors ?? []), [floorEntries, countOf, level]);

  // ---- object categories: built the first time the objects tab shows, again when the level's size changes
  const sizeKey = level ? `${level.width}x${level.height}` : "";
  useEffect(() => {
    if (tab !== "objects" || objectEntries.length === 0) return;
    let live = true;
    const paths = [...new Set(objectEntries.map((e) => e.bloPath))];
    void lookupBloCategories(paths).then((byArchive) => {
      if (!live) return;
      const used = new Set((level?.entities ?? []).map((e) => e.objectId));
      const cats = objectTabCategories(objectEntries, byArchive, (level?.objects ?? []).filter((_, i) => used.has(i)));
      setCategories(cats);
      if (localStorage.getItem(STARS_APPLIED_KEY) !== "true") {
        const stars = [...new Set([...favourites, ...defaultFavourites(cats.map((c) => c.name))])];
        setFavourites(stars);
        localStorage.setItem(STARRED_KEY, JSON.stringify(stars));
        localStorage.setItem(STARS_APPLIED_KEY, "true");
      }
    });
    return () => {
      live = false;
    };
    // categories follow the index and the level's size only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tab === "objects", objectEntries, sizeKey]);
  const categoryNames = useMemo(
    () => orderCategories((categories ?? []).map((c) => c.name), new Set(favourites)).filter((n) => n.toLowerCase().includes(filter.toLowerCase())),
    [categories, favourites, filter],
  );
  const chosenCategory = categories ? effectiveCategory(store.selectedCategory, categories, favourites) : null;
  const objectCells = useMemo(() => {
    const entries = categories?.find((c) => c.name === chosenCategory)?.entries ?? (categories ? [] : objectEntries);
    return spriteCells(entries, countOf, level?.objects ?? []);
  }, [categories, chosenCategory, objectEntries, countOf, level]);
  const toggleStar = (name: string) => {
    const next = favourites.includes(name) ? favourites.filter((f) => f !== name) : [...favourites, name];
    setFavourites(next);
    localStorage.setItem(STARRED_KEY, JSON.stringify(next));
  };

  // ---- selection and sync
  const changeTab = (next: PanelTab) => {
    if (tab === "lio" && next !== "lio") lioStore.getState().clearSelection();
    setTab(next);
    if (next !== "lio") {
      paletteStore.getState().setActiveTab(next);
      sendSyncMessage({ type: "TAB_CHANGED", payload: next });
    }
  };
  const select = (asset: SelectedAsset) => {
    paletteStore.getState().setSelectedAsset(asset);
    props.onAssetSelect?.(asset);
    sendSyncMessage({ type: "SELECTION_CHANGED", payload: { ...asset, zpk: undefined } });
  };
  const chooseCell = (kind: "floors" | "objects", cell: SpriteCell, sprite: ZpkSprite | null) => {
    if (kind === "objects" && props.pendingFormationRole) {
      props.onFormationAssign?.(cell.bloName, cell.zpkName, cell.frameIndex);
      return;
    }
    select({ type: kind, bloPath: cell.bloPath, bloName: cell.bloName, zpkName: cell.zpkName, frameIndex: cell.frameIndex, objectIndex: cell.objectIndex, zpk: sprite ?? undefined });
  };
  const applyHighlight = useCallback((key: string) => {
    const target = parseHighlightKey(key);
    if (!target) return;
    setTab(target.tab);
    setHighlight("cellKey" in target ? { tab: target.tab, cellKey: target.cellKey } : { tab: target.tab, value: target.value });
    setTimeout(() => {
      setHighlight(null);
      props.onHighlightClear?.();
    }, 1500);
  }, [props]);
  useEffect(() => {
    if (props.highlightedObjectId) applyHighlight(props.highlightedObjectId);
  }, [props.highlightedObjectId, applyHighlight]);

  useEffect(() => onSyncMessage((m) => {
    const s = paletteStore.getState();
    switch (m.type) {
      case "SELECTION_CHANGED":
        s.setSelectedAsset((m.payload as SelectedAsset) ?? null);
        break;
      case "TAB_CHANGED":
        setTab(m.payload as PaletteTab);
        s.setActiveTab(m.payload as PaletteTab);
        break;
      case "OVERLAY_CHANGED": {
        const o = m.payload as { alwaysShowPhysics: boolean; alwaysShowVision: boolean };
        s.setAlwaysShowPhysics(Boolean(o?.alwaysShowPhysics));
        s.setAlwaysShowVision(Boolean(o?.alwaysShowVision));
        break;
      }
      case "CATEGORY_CHANGED":
        s.setSelectedCategory(String(m.payload));
        break;
      case "HIGHLIGHT_ASSET":
        applyHighlight(String(m.payload));
        break;
      case "POPOUT_STATE_CHANGED":
        props.onPopoutChange?.(Boolean(m.payload));
        break;
      case "REQUEST_SYNC":
        if (!isPopout) {
          sendSyncMessage({ type: "SELECTION_CHANGED", payload: s.selectedAsset ? { ...s.selectedAsset, zpk: undefined } : null });
          sendSyncMessage({ type: "TAB_CHANGED", payload: s.activeTab });
        }
        break;
    }
  }), [isPopout, applyHighlight, props]);

  // The pop-outs reload when the main window's sprite sets change.
  useEffect(() => {
    if (isPopout || !props.levelPath) return;
    const name = props.levelName ?? props.levelPath.split(/[\\/]/).pop() ?? "Map";
    setMapName(name);
    setMapPath(props.levelPath);
    sendSyncMessage({ type: "MAP_LOADED", payload: { name, path: props.levelPath } });
  }, [isPopout, props.levelPath, props.levelName, props.floorSprites, props.objectSprites]);

  // ---- zone files for the object editor, once per panel
  useEffect(() => {
    if (autoLoaded.current || lioEntries.length === 0) return;
    autoLoaded.current = true;
    const server = useLocalServerStore.getState();
    const lio = lioStore.getState();
    void autoLoadZoneFiles(lioEntries, {
      serverPath: server.serverPath || null,
      levelConfig: server.levelConfig,
      cfgFilePath: lio.cfgFilePath,
      held: () => ({ itm: !!lioStore.getState().itmFile, veh: !!lioStore.getState().vehFile, rpg: !!lioStore.getState().rpgFile }),
      readText: readTextAt,
      readCfg: async (p) => cfgFileKeys(await readZoneSettings(p)),
      join: joinPath,
      dirname: dirnamePath,
      setItm: (f) => lioStore.getState().setItmFile(f),
      setVeh: (f) => lioStore.getState().setVehFile(f),
      setRpg: (f) => lioStore.getState().setRpgFile(f),
    });
  }, [lioEntries]);

  // ---- menus
  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    const t = setTimeout(() => window.addEventListener("click", close), 0);
    return () => {
      clearTimeout(t);
      window.removeEventListener("click", close);
    };
  }, [menu]);
  const floorIndexOf = (cell: SpriteCell) => cell.objectIndex;
  const setTerrain = (cell: SpriteCell, type: number) => {
    paletteStore.getState().setTerrainType(`${cell.bloPath}::${cell.zpkName}`, type);
    const floorIndex = floorIndexOf(cell);
    if (floorIndex !== undefined && floorIndex >= 0 && floorIndex <= 127) props.onTerrainIdChange?.(floorIndex, type);
    setMenu(null);
  };

  // ---- frame: drag by the header, resize from the edges
  const drag = (e: React.MouseEvent) => {
    if (isPopout || (e.target as HTMLElement).closest("button,select,input,textarea")) return;
    const start = { x: e.clientX, y: e.clientY, p: ui.position };
    const move = (ev: MouseEvent) =>
      setUi((u) => ({ ...u, position: clampPanel({ x: start.p.x + ev.clientX - start.x, y: start.p.y + ev.clientY - start.y }, u.size, { width: window.innerWidth, height: window.innerHeight }) }));
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };
  const resize = (edge: string) => (e: React.MouseEvent) => {
    e.stopPropagation();
    const start = { x: e.clientX, y: e.clientY, p: ui.position, s: ui.size };
    const move = (ev: MouseEvent) => {
      const dx = ev.clientX - start.x;
      const dy = ev.clientY - start.y;
      let { x, y } = start.p;
      let { width, height } = start.s;
      if (edge.includes("e")) width = Math.max(PANEL_MIN, start.s.width + dx);
      if (edge.includes("s")) height = Math.max(PANEL_MIN, start.s.height + dy);
      if (edge.includes("w")) {
        width = Math.max(PANEL_MIN, start.s.width - dx);
        x = start.p.x + start.s.width - width;
      }
      if (edge.includes("n")) {
        height = Math.max(PANEL_MIN, start.s.height - dy);
        y = start.p.y + start.s.height - height;
      }
      setUi((u) => ({ ...u, position: { x, y }, size: { width, height } }));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  const width = isPopout ? window.innerWidth : ui.size.width;
  const height = isPopout ? window.innerHeight : ui.size.height;
  const gridHeight = height - (tab === "objects" && categories ? 170 : 140) - (tab === "lio" ? 75 : 0);
  const cellSize = THUMB_SIZES[ui.thumbSizeKey];
  const valueSize = physicsCellSize(width);
  const sel = store.selectedAsset;
  const readout = !sel
    ? "Click to select"
    : sel.type === "physics"
      ? `Physics: ${sel.physicsValue}`
      : sel.type === "vision"
        ? `Vision: ${sel.visionValue}`
        : `${sel.bloName}-${sel.zpkName}${(sel.frameIndex ?? 0) > 0 ? `:${sel.frameIndex}` : ""}${sel.objectIndex !== undefined ? ` [${sel.objectIndex}]` : ""}`;
  const overlayMessage = (physics: boolean, vision: boolean) => sendSyncMessage({ type: "OVERLAY_CHANGED", payload: { alwaysShowPhysics: physics, alwaysShowVision: vision } });

  const grid = () => {
    if (tab === "floors" || tab === "objects") {
      const cells = tab === "floors" ? floorCells : objectCells;
      if (cells.length === 0) return <div className="p-4 text-gray-400">{index.size === 0 ? "No sprites indexed yet" : "No sprites here"}</div>;
      return (
        <div className="flex flex-wrap gap-1">
          {cells.map((cell) => (
            <SpriteCellView
              key={cell.key}
              cell={cell}
              size={cellSize}
              selected={sel?.type === tab && sel.bloPath === cell.bloPath && sel.zpkName === cell.zpkName && sel.frameIndex === cell.frameIndex}
              highlighted={highlight?.tab === tab && highlight.cellKey === cell.key}
              onChoose={(c, sprite) => chooseCell(tab, c, sprite)}
              onMenu={tab === "floors" ? (c, x, y) => setMenu({ kind: "terrain", cell: c, x, y }) : undefined}
              onFrameCount={learnCount}
            />
          ))}
        </div>
      );
    }
    const physics = tab === "physics";
    const sprite = physics ? props.physicsZpk : props.visionZpk;
    if (!sprite) {
      return (
        <div className="p-4 text-gray-400">
          <div>{physics ? "No physics.zpk loaded" : "No vision.zpk loaded"}</div>
          <div>{physics ? "Physics will load when assets are available" : "Vision will load when assets are available"}</div>
        </div>
      );
    }
    return (
      <ValueGrid
        sprite={sprite}
        count={physics ? PHYSICS_VALUES : VISION_VALUES}
        size={valueSize}
        selected={physics ? (sel?.type === "physics" ? sel.physicsValue ?? null : null) : sel?.type === "vision" ? sel.visionValue ?? null : null}
        highlighted={highlight?.tab === tab ? highlight.value ?? null : null}
        label={(v) => (v === 0 ? "None" : `${physics ? "Physics" : "Vision"} ${v}`)}
        onChoose={(v) => select(physics ? { type: "physics", physicsValue: v, frameIndex: v } : { type: "vision", visionValue: v, frameIndex: v })}
        onMenu={physics ? (v, x, y) => setMenu({ kind: "heights", value: v, x, y }) : undefined}
      />
    );
  };

  return (
    <div
      role="dialog"
      aria-label="ZPK Palette"
      className="card-neon flex flex-col bg-[#0f0f18]/95 text-xs text-gray-100"
      style={isPopout ? { position: "fixed", inset: 0 } : { position: "fixed", left: ui.position.x, top: ui.position.y, width: ui.size.width, height: ui.size.height, zIndex: props.zIndex ?? 50 }}
      onMouseDown={() => props.onFocus?.()}
    >
      <div className="flex cursor-move items-center gap-1 border-b border-gray-700 p-1" onMouseDown={drag}>
        <span className="flex-1 font-semibold text-cyan-300">ZPK Palette</span>
        <button title={store.alwaysShowPhysics ? "Hide physics overlay" : "Always show physics overlay"} className={store.alwaysShowPhysics ? "btn-neon px-1" : "px-1"} onClick={() => { store.setAlwaysShowPhysics(!store.alwaysShowPhysics); overlayMessage(!store.alwaysShowPhysics, store.alwaysShowVision); }}>P</button>
        <button title={store.alwaysShowVision ? "Hide vision overlay" : "Always show vision overlay"} className={store.alwaysShowVision ? "btn-neon px-1" : "px-1"} onClick={() => { store.setAlwaysShowVision(!store.alwaysShowVision); overlayMessage(store.alwaysShowPhysics, !store.alwaysShowVision); }}>V</button>
        {(tab === "floors" || tab === "objects") && (Object.keys(THUMB_SIZES) as ThumbSizeKey[]).map((k) => (
          <button key={k} title={`Size: ${THUMB_SIZES[k]}px`} className={ui.thumbSizeKey === k ? "btn-neon px-1" : "px-1"} onClick={() => setUi((u) => ({ ...u, thumbSizeKey: k }))}>{k}</button>
        ))}
        <button title={isPopout ? "Close popout window" : "Open in new window"} className="px-1" onClick={() => props.onPopoutChange?.(!isPopout)}>⧉</button>
        {props.onClose && <button title="Close" className="px-1" onClick={props.onClose}>X</button>}
      </div>
      <div className="flex gap-1 border-b border-gray-800 p-1">
        {TABS.map(([id, label, title]) => (
          <button key={id} title={title} className={tab === id ? "btn-neon px-2" : "px-2"} onClick={() => changeTab(id)}>{label}</button>
        ))}
        {tab === "physics" && (
          <>
            <button title="Polygon fill tool (P)" className={props.polygonToolActive ? "btn-neon px-1" : "px-1"} onClick={props.onPolygonToolToggle}>Poly</button>
            <button title="Physics floor fill (Shift+F)" className="px-1" onClick={props.onOpenPhysicsFloorFill}>Fill</button>
          </>
        )}
      </div>
      {tab === "objects" && categories && (
        <div className="flex items-center gap-1 p-1">
          <input className="input-neon w-24 px-1" placeholder="Filter" value={filter} onChange={(e) => setFilter(e.target.value)} />
          <select className="input-neon flex-1" value={chosenCategory ?? ALL_OBJECTS} onChange={(e) => { store.setSelectedCategory(e.target.value); sendSyncMessage({ type: "CATEGORY_CHANGED", payload: e.target.value }); }}>
            {categoryNames.map((n) => <option key={n} value={n}>{favourites.includes(n) ? "★ " : ""}{n} ({categories.find((c) => c.name === n)?.entries.length ?? 0})</option>)}
          </select>
          {chosenCategory && <button title="Favourite" onClick={() => toggleStar(chosenCategory)}>{favourites.includes(chosenCategory) ? "★" : "☆"}</button>}
        </div>
      )}
      {tab === "lio" ? (
        <div className="flex min-h-0 flex-1 p-1"><LioEditorTab levelPath={props.levelPath ?? null} width={width - 8} /></div>
      ) : (
        <div className="min-h-0 overflow-auto p-1" style={{ height: Math.max(40, gridHeight) }}>{grid()}</div>
      )}
      {tab !== "lio" && <div className="truncate border-t border-gray-800 p-1 text-gray-300">{readout}</div>}
      {menu?.kind === "terrain" && (
        <div className="fixed z-[2000] bg-gray-900 p-2 shadow" style={{ left: menu.x, top: menu.y }} onClick={(e) => e.stopPropagation()}>
          <div className="mb-1">Set Terrain Type</div>
          <div className="grid grid-cols-8 gap-1">
            {Array.from({ length: 16 }, (_, t) => {
              const current = store.terrainTypeMap.get(`${menu.cell.bloPath}::${menu.cell.zpkName}`);
              return <button key={t} className={current === t ? "btn-neon px-1" : "px-1"} onClick={() => setTerrain(menu.cell, t)}>{t}</button>;
            })}
          </div>
        </div>
      )}
      {menu?.kind === "heights" && <HeightsMenu value={menu.value} x={menu.x} y={menu.y} level={level} onApply={(low, high) => { props.onPhysicsHeightChange?.(low, high); setMenu(null); }} />}
      {!isPopout && ["n", "s", "e", "w", "ne", "nw", "se", "sw"].map((edge) => (
        <div key={edge} onMouseDown={resize(edge)} className="absolute" style={edgeStyle(edge)} />
      ))}
    </div>
  );
}

function HeightsMenu({ value, x, y, level, onApply }: { value: number; x: number; y: number; level: LvlLevel | null; onApply(low: number[], high: number[]): void }) {
  const group = physicsHeightGroup(value);
  const stored = paletteStore.getState().physicsHeights.get(String(value));
  const [low, setLow] = useState(stored?.low ?? group.low);
  const [high, setHigh] = useState(stored?.high ?? group.high);
  const apply = () => {
    for (const v of group.values) paletteStore.getState().setPhysicsHeight(String(v), low, high);
    const out = applyGroupHeights(level?.physicsLow ?? Array(32).fill(0), level?.physicsHigh ?? Array(32).fill(0), value, low, high);
    onApply(out.low, out.high);
  };
  return (
    <div className="fixed z-[2000] grid gap-1 bg-gray-900 p-2 shadow" style={{ left: x, top: y }} onClick={(e) => e.stopPropagation()}>
      <div>{group.name} Heights</div>
      {group.values.length > 1 && <div className="text-gray-400">Applies to all {group.name} tiles ({group.values[0]}-{group.values[group.values.length - 1]})</div>}
      <label>Low: <input type="number" className="input-neon w-20" value={low} onChange={(e) => setLow(Number(e.target.value) || 0)} /></label>
      <label>High: <input type="number" className="input-neon w-20" value={high} onChange={(e) => setHigh(Number(e.target.value) || 0)} /></label>
      <button className="btn-neon" onClick={apply}>Apply</button>
    </div>
  );
}

function edgeStyle(edge: string): React.CSSProperties {
  const t = 6;
  const s: React.CSSProperties = {};
  if (edge.includes("n")) Object.assign(s, { top: -3, height: t });
  if (edge.includes("s")) Object.assign(s, { bottom: -3, height: t });
  if (edge.includes("e")) Object.assign(s, { right: -3, width: t });
  if (edge.includes("w")) Object.assign(s, { left: -3, width: t });
  if (edge === "n" || edge === "s") Object.assign(s, { left: t, right: t, cursor: "ns-resize" });
  if (edge === "e" || edge === "w") Object.assign(s, { top: t, bottom: t, cursor: "ew-resize" });
  if (edge.length === 2) s.cursor = edge === "ne" || edge === "sw" ? "nesw-resize" : "nwse-resize";
  return s;
}
