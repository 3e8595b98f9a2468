// "Item Editor": a zone's ".itm" file as a tree by kind and category, a detail view of sections
// and a grid whose selected cells of one column take a committed value together.
import { useMemo, useRef, useState } from "react";
import { isWeaponKind, itemTypeLabel, ItemType, PICKUP_MODE_LABELS, type Item } from "../../formats/itm";
import { SkillLogicEditor } from "../../levelViewer/SkillLogicEditor";
import { commitCells, weightFromText, weightText, type ItemViewMode } from "../../stores/itemEditorStore";
import { itemEditorStore, useItemEditorStore, useSkillEditorStore } from "../../stores/useDataEditorStores";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { Section, SpritePreview, useEditorStartup } from "../vehicle-editor/editorShared";
import { type FieldContext } from "../vehicle-editor/FieldInput";
import { FieldRows } from "../vehicle-editor/VehicleSectionBodies";
import type { FieldDef } from "../vehicle-editor/vehicleSections";
import { GRID_HEADER, GRID_ROW, gridItems, itemTree, KIND_ORDER, storeList, visibleRowRange } from "./itemTree";

const store = () => itemEditorStore.getState();
const num = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "number" } });
const ref = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "item" } });
const pickup: FieldDef["type"] = { kind: "choice", options: PICKUP_MODE_LABELS.map((l, i) => [i, l] as const) };

interface ItemSection {
  id: string;
  title: string;
  fields: FieldDef[];
  shown(kind: number): boolean;
}

const notNested = (k: number) => k !== ItemType.Nested;
const SECTIONS: ItemSection[] = [
  { id: "general", title: "General", shown: notNested, fields: [num("ID", "id"), { label: "Name", field: "name", type: { kind: "text" } }, { label: "Category", field: "category", type: { kind: "text" } }, { label: "Description", field: "description", type: { kind: "textarea" } }, { label: "Skill Logic", field: "skillLogic", type: { kind: "logic" } }] },
  { id: "economics", title: "Economics", shown: notNested, fields: [num("Buy Price", "buyPrice"), num("Sell Price", "sellPrice"), num("Probability", "probability"), num("Droppable", "droppable"), num("Max Allowed", "maxAllowed"), { label: "Pickup Mode", field: "pickupMode", type: pickup }, num("Key Preference", "keyPreference"), num("Recommended", "recommended")] },
  { id: "advanced", title: "Advanced", shown: notNested, fields: [num("Expire Timer", "expireTimer"), num("Radar Color", "radarColor"), num("Bounty Points", "prizeBountyPoints"), num("Relative ID", "relativeID"), num("Held Category", "heldCategoryType"), num("Prune Drop %", "pruneDropPercent"), num("Prune Odds", "pruneOdds")] },
  { id: "ammo-req", title: "Ammo & Requirements", shown: isWeaponKind, fields: [ref("Ammo", "ammoID"), num("Ammo / Shot", "ammoUsedPerShot"), num("Ammo Capacity", "ammoCapacity"), ref("Required Item", "requiredItemID"), num("Required Amount", "requiredItemAmount")] },
  { id: "firing", title: "Firing", shown: isWeaponKind, fields: [num("Fire Delay", "fireDelay"), num("Fire Delay Other", "fireDelayOther"), num("Max Fire Delay", "maxFireDelay"), num("Entry Fire Delay", "entryFireDelay"), num("2nd Shot Energy", "secondShotEnergy"), num("2nd Shot Timeout", "secondShotTimeout")] },
  { id: "veh-maker", title: "Vehicle", shown: (k) => k === ItemType.VehicleMaker, fields: [{ label: "Vehicle", field: "vehicleID", type: { kind: "vehicle" } }] },
];

function WeightField({ item }: { item: Item }) {
  const [text, setText] = useState<string | null>(null);
  return (
    <label className="flex items-center gap-2">
      <span className="w-36 text-gray-400">Weight</span>
      <input
        className="input-neon w-24"
        type="number"
        step={0.01}
        data-testid="item-weight"
        value={text ?? weightText(Number(item.weight) || 0)}
        onChange={(e) => {
          setText(e.target.value);
          const stored = weightFromText(e.target.value);
          if (stored !== undefined) store().updateItem(item.id, { weight: stored });
        }}
        onBlur={() => setText(null)}
      />
    </label>
  );
}

function Detail({ item, context }: { item: Item; context: FieldContext }) {
  const collapsed = useItemEditorStore((s) => s.collapsedSections);
  const icon = item.iconGraphic as { blobName?: string; blobId?: string } | undefined;
  const layout = usePlaygroundStore((p) => p.sections);
  const ordered = useMemo(() => {
    const byId = new Map(SECTIONS.map((def) => [def.id, def]));
    return layout.flatMap((sec) => (byId.has(sec.id) ? [{ def: byId.get(sec.id)!, colSpan: sec.colSpan }] : []));
  }, [layout]);
  return (
    <>
      <div className="mb-2 flex items-center gap-3">
        <SpritePreview blobName={icon?.blobName} blobId={icon?.blobId} />
        <strong className="text-lg">{item.name}</strong>
        <span className="text-gray-400">{itemTypeLabel(item.itemType)} #{item.id}</span>
        <button className="btn-neon" onClick={() => store().duplicateItem(item.id)}>Duplicate</button>
        <button className="btn-neon-magenta" onClick={() => store().deleteItem(item.id)}>Delete</button>
      </div>
      <div className="grid grid-cols-12 gap-2">
        {ordered.filter((s) => s.def.shown(item.itemType)).map(({ def: s, colSpan }) => (
          <div
            key={s.id}
            style={{ gridColumn: `span ${colSpan} / span ${colSpan}` }}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              const moved = e.dataTransfer.getData("text/x-item-section");
              if (moved) usePlaygroundStore.getState().reorderSections(moved, s.id);
            }}
          >
            <span
              className="cursor-move text-xs text-gray-500"
              title="Drag onto another section to move it there"
              draggable
              onDragStart={(e) => e.dataTransfer.setData("text/x-item-section", s.id)}
            >
              ⠿ {s.title}
            </span>
            <Section id={s.id} title={s.title} collapsed={collapsed.has(s.id)} onToggle={(id) => store().toggleSection(id)}>
              <select className="input-neon mb-1 text-xs" title="Width" value={colSpan} onChange={(e) => usePlaygroundStore.getState().setColSpan(s.id, Number(e.target.value))}>
                {[3, 4, 6, 8, 12].map((w) => <option key={w} value={w}>{w}/12</option>)}
              </select>
              <FieldRows defs={s.fields} record={item} onChange={(f, v) => store().updateItem(item.id, { [f]: v })} context={context} />
              {s.id === "economics" && <WeightField item={item} />}
            </Section>
          </div>
        ))}
      </div>
      <button className="btn-neon mt-2 text-xs" onClick={() => usePlaygroundStore.getState().resetToDefault()}>Reset section layout to default</button>
    </>
  );
}

const GRID_COLUMNS: { field: string; label: string; editable: boolean; weight?: boolean }[] = [
  { field: "id", label: "ID", editable: false }, { field: "name", label: "Name", editable: false }, { field: "category", label: "Category", editable: true },
  { field: "buyPrice", label: "Buy", editable: true }, { field: "sellPrice", label: "Sell", editable: true }, { field: "weight", label: "Weight", editable: true, weight: true },
  { field: "maxAllowed", label: "Max", editable: true }, { field: "pickupMode", label: "Pickup", editable: true }, { field: "droppable", label: "Drop", editable: true },
  { field: "expireTimer", label: "Expire", editable: true },
];

function Grid({ items }: { items: Item[] }) {
  const kind = useItemEditorStore((s) => s.gridTypeFilter);
  const search = useItemEditorStore((s) => s.gridSearchTerm);
  const [scroll, setScroll] = useState(0);
  const [selection, setSelection] = useState<{ field: string; ids: number[] } | null>(null);
  const rows = useMemo(() => gridItems(items, kind, search).sort((a, b) => a.name.localeCompare(b.name)), [items, kind, search]);
  const viewHeight = 600;
  const { first, last } = visibleRowRange(scroll, viewHeight, rows.length);
  const commit = (id: number, field: string, text: string, weight: boolean) => {
    const value = field === "category" ? text : weight ? weightFromText(text) : /^-?\d+$/.test(text.trim()) ? Number(text) : undefined;
    if (value === undefined) return;
    const ids = selection?.field === field && selection.ids.includes(id) ? selection.ids : [id];
    commitCells(ids, field, value, store().updateItem);
  };
  const pick = (id: number, field: string, additive: boolean) =>
    setSelection((s) => (additive && s?.field === field ? { field, ids: s.ids.includes(id) ? s.ids : [...s.ids, id] } : { field, ids: [id] }));
  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-2">
        <select className="input-neon" value={kind ?? ""} onChange={(e) => store().setGridTypeFilter(e.target.value === "" ? null : Number(e.target.value))}>
          <option value="">All kinds</option>
          {KIND_ORDER.filter((k) => k !== ItemType.Nested).map((k) => <option key={k} value={k}>{itemTypeLabel(k)}</option>)}
        </select>
        <input className="input-neon" placeholder="Search items..." value={search} onChange={(e) => store().setGridSearchTerm(e.target.value)} />
        <span className="text-gray-400">{rows.length} items; Ctrl-click cells of one column to edit them together</span>
      </div>
      <div className="overflow-auto" style={{ height: viewHeight + GRID_HEADER }} onScroll={(e) => setScroll(e.currentTarget.scrollTop)} data-testid="item-grid">
        <div style={{ height: GRID_HEADER }} className="sticky top-0 z-10 flex bg-[#0a0a0f]">
          {GRID_COLUMNS.map((c) => <div key={c.field} className="w-28 shrink-0 px-1 text-cyan-200">{c.label}</div>)}
        </div>
        <div style={{ height: rows.length * GRID_ROW, position: "relative" }}>
          {rows.slice(first, last).map((item, k) => (
            <div key={item.id} className="absolute flex" style={{ top: (first + k) * GRID_ROW, height: GRID_ROW }}>
              {GRID_COLUMNS.map((c) => {
                const selected = selection?.field === c.field && selection.ids.includes(item.id);
                const shown = c.weight ? weightText(Number(item.weight) || 0) : String(item[c.field] ?? "");
                return c.editable ? (
                  <input
                    key={`${c.field}:${shown}`}
                    className={`w-28 shrink-0 border border-cyan-950 bg-transparent px-1 ${selected ? "bg-cyan-900/50" : ""}`}
                    data-cell={`${item.id}:${c.field}`}
                    defaultValue={shown}
                    onMouseDown={(e) => pick(item.id, c.field, e.ctrlKey || e.metaKey)}
                    onKeyDown={(e) => e.key === "Enter" && commit(item.id, c.field, e.currentTarget.value, !!c.weight)}
                    onBlur={(e) => e.currentTarget.value !== shown && commit(item.id, c.field, e.currentTarget.value, !!c.weight)}
                  />
                ) : (
                  <button key={c.field} className="w-28 shrink-0 truncate px-1 text-left" onClick={() => (store().selectItem(item.id), store().setViewMode("detail"))}>{shown}</button>
                );
              })}
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

function Tree({ items, selected }: { items: Item[]; selected: number | null }) {
  const search = useItemEditorStore((s) => s.searchTerm);
  const open = useItemEditorStore((s) => s.collapsedTreeGroups);
  const storeOnly = useItemEditorStore((s) => s.storeFilter);
  const groups = useMemo(() => itemTree(items, search), [items, search]);
  const line = (i: Item, extra = "") => (
    <button key={`${i.id}${extra}`} className={`block w-full truncate pl-6 text-left ${i.id === selected ? "text-cyan-300" : "text-gray-300"}`} onClick={() => store().selectItem(i.id)}>
      {extra}[{i.id}] {i.name}
    </button>
  );
  return (
    <aside className="flex w-72 shrink-0 flex-col border-r border-cyan-900 p-2">
      <input className="input-neon mb-1" placeholder="Search items..." value={search} onChange={(e) => store().setSearchTerm(e.target.value)} />
      <label className="mb-1 text-xs"><input type="checkbox" checked={storeOnly} onChange={(e) => store().setStoreFilter(e.target.checked)} /> Filter to store items (buyPrice &gt; 0)</label>
      <div className="flex-1 overflow-auto" data-testid="item-tree">
        {storeOnly
          ? storeList(items).map(({ item, linked }) => line(item, linked ? "↳ " : ""))
          : groups.map((g) => {
              const shown = open.has(String(g.kind)) || search !== "";
              return (
                <div key={g.kind}>
                  <button className="w-full text-left text-cyan-200" onClick={() => store().toggleTreeGroup(String(g.kind))}>
                    {shown ? "▾" : "▸"} {itemTypeLabel(g.kind)} ({g.categories.reduce((n, c) => n + c.items.length, 0)})
                  </button>
                  {shown && g.categories.map((c) => (
                    <div key={c.category}>
                      {c.category && <div className="pl-3 text-xs text-gray-500">{c.category}</div>}
                      {c.items.map((i) => line(i))}
                    </div>
                  ))}
                </div>
              );
            })}
      </div>
      <select className="input-neon mt-1" value="" onChange={(e) => e.target.value && store().addItem(Number(e.target.value))}>
        <option value="">+ Add item…</option>
        {KIND_ORDER.map((k) => <option key={k} value={k}>{itemTypeLabel(k)}</option>)}
      </select>
    </aside>
  );
}

export default function ItemEditorView() {
  const itmFile = useItemEditorStore((s) => s.itmFile);
  const filePath = useItemEditorStore((s) => s.filePath);
  const isDirty = useItemEditorStore((s) => s.isDirty);
  const vehFile = useItemEditorStore((s) => s.vehFile);
  const selected = useItemEditorStore((s) => s.selectedItemId);
  const viewMode = useItemEditorStore((s) => s.viewMode);
  const undoCount = useItemEditorStore((s) => s.itemUndoStack.length);
  const redoCount = useItemEditorStore((s) => s.itemRedoStack.length);
  const rpgFile = useSkillEditorStore((s) => s.rpgFile);
  const [logic, setLogic] = useState<{ value: string; apply(v: string): void } | null>(null);
  const mainRef = useRef<HTMLElement>(null);
  useEditorStartup(() => store().itmFile !== null, () => store().autoLoadFromServerConfig());
  const items = itmFile?.items ?? [];
  const item = items.find((i) => i.id === selected) ?? null;
  const context: FieldContext = useMemo(
    () => ({
      items: items.filter((i) => i.itemType !== ItemType.Nested).map((i) => ({ id: i.id, name: i.name })),
      vehicles: (vehFile?.vehicles ?? []).map((v) => ({ id: v.id, name: v.name })),
      dependents: [],
      openLogic: (value, apply) => setLogic({ value, apply }),
    }),
    [items, vehFile],
  );
  const modes: [ItemViewMode, string][] = [["detail", "Detail view"], ["grid", "Grid view"], ["simple", "Simple view"]];

  return (
    <div className="flex h-full flex-col text-sm" data-testid="item-editor-view">
      <header className="flex flex-wrap items-center gap-2 border-b border-cyan-900 p-2">
        <h1 className="text-glow mr-3 text-lg text-cyan-300">Item Editor</h1>
        <button className="btn-neon" onClick={() => store().newItmFile()}>New File</button>
        <button className="btn-neon" onClick={() => void store().loadItmFile()}>Open ITM File</button>
        <button className="btn-neon" disabled={!itmFile} onClick={() => void store().saveItmFile()}>Save</button>
        <button className="btn-neon" disabled={!itmFile} onClick={() => void store().saveItmFileAs()}>Save As</button>
        <button className="btn-neon" title="Auto-load ITM/VEH from server config" onClick={() => void store().autoLoadFromServerConfig()}>Auto</button>
        <button className="btn-neon" disabled={undoCount === 0} onClick={() => store().itemUndo()}>Undo</button>
        <button className="btn-neon" disabled={redoCount === 0} onClick={() => store().itemRedo()}>Redo</button>
        {modes.map(([m, label]) => (
          <button key={m} className={viewMode === m ? "btn-neon-magenta" : "btn-neon"} onClick={() => store().setViewMode(m)}>{label}</button>
        ))}
        <button className="btn-neon" onClick={() => void store().loadVehFile()}>.veh{vehFile ? ` (${vehFile.vehicles.length})` : ""}</button>
        <span className="ml-auto truncate text-xs text-gray-400" data-testid="editor-file">
          {isDirty ? "Unsaved changes · " : ""}{filePath || "(unsaved)"}
        </span>
      </header>
      <div className="flex min-h-0 flex-1">
        {viewMode !== "grid" && <Tree items={items} selected={selected} />}
        <main ref={mainRef} className={`flex-1 overflow-auto p-3 ${viewMode === "simple" ? "text-base" : ""}`}>
          {!itmFile && <p className="text-gray-500">Open a .itm file, or press Auto to load the zone's.</p>}
          {itmFile && viewMode === "grid" && <Grid items={items} />}
          {itmFile && viewMode !== "grid" && (item ? <Detail item={item} context={context} /> : <p className="text-gray-500">Select an item.</p>)}
        </main>
      </div>
      {logic && <SkillLogicEditor value={logic.value} externalRpgFile={rpgFile} onChange={(v) => logic.apply(v)} onClose={() => setLogic(null)} />}
    </div>
  );
}
