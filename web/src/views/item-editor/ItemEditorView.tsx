// "Item Editor": a zone's ".itm" file as a tree by kind and category, a detail view of sections
// that can be moved and sized, and a grid whose selected cells take a committed value together.
import { useEffect, useMemo, useRef, useState } from "react";
import { ItemType, itemTypeLabel, type Item } from "../../formats/itm";
import { SkillLogicEditor } from "../../levelViewer/SkillLogicEditor";
import { weightFromText, weightText, type ItemViewMode } from "../../stores/itemEditorStore";
import { itemEditorStore, useItemEditorStore, useSkillEditorStore } from "../../stores/useDataEditorStores";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { Section, SpritePreview, useEditorStartup } from "../vehicle-editor/editorShared";
import { type FieldContext } from "../vehicle-editor/FieldInput";
import { FieldRows } from "../vehicle-editor/VehicleSectionBodies";
import { ItemGrid } from "./ItemGrid";
import { ItemSectionBody } from "./ItemSectionBodies";
import { ITEM_SECTIONS, SECTION_WIDTHS, visibleSections } from "./itemSections";
import { itemTree, KIND_ORDER, storeList } from "./itemTree";
import { WEAPON_TEST_VOLUME_KEY, WeaponTestSection } from "./WeaponTestSection";

const store = () => itemEditorStore.getState();

function soundVolume(): number {
  const stored = Number(typeof localStorage === "undefined" ? NaN : localStorage.getItem(WEAPON_TEST_VOLUME_KEY) ?? NaN);
  return (Number.isFinite(stored) ? Math.min(100, Math.max(0, stored)) : 50) / 100;
}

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

const LABEL_MIN = 40;
const LABEL_MAX = 400;
const LABEL_DEFAULT = 130;
const SECTION_MIN_HEIGHT = 60;

/** Drags a size from a pointer press; `apply` gets the start size plus the pointer's travel. */
function dragSize(e: React.PointerEvent, start: number, axis: "x" | "y", apply: (size: number) => void) {
  e.preventDefault();
  const origin = axis === "x" ? e.clientX : e.clientY;
  const move = (ev: PointerEvent) => apply(start + (axis === "x" ? ev.clientX : ev.clientY) - origin);
  const up = () => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
}

function Detail({ item, context }: { item: Item; context: FieldContext }) {
  const collapsed = useItemEditorStore((s) => s.collapsedSections);
  const icon = item.iconGraphic as { blobName?: string; blobId?: string } | undefined;
  const layout = usePlaygroundStore((p) => p.sections);
  const playgroundOpen = usePlaygroundStore((p) => p.playgroundOpen);
  const shown = useMemo(() => visibleSections(layout, item.itemType, playgroundOpen), [layout, item.itemType, playgroundOpen]);
  const layoutStore = () => usePlaygroundStore.getState();
  const update = (changes: Partial<Item>) => store().updateItem(item.id, changes);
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
        {shown.map(({ section, def }) => {
          const labelWidth = section.labelWidth ?? LABEL_DEFAULT;
          return (
            <div
              key={def.id}
              className="relative"
              style={{ gridColumn: `span ${section.colSpan} / span ${section.colSpan}` }}
              onDragOver={(e) => e.preventDefault()}
              onDrop={(e) => {
                const moved = e.dataTransfer.getData("text/x-item-section");
                if (moved) layoutStore().reorderSections(moved, def.id);
              }}
            >
              <div className="flex items-center gap-1 text-xs text-gray-500">
                <span className="cursor-move" title="Drag onto another section to move it there" draggable onDragStart={(e) => e.dataTransfer.setData("text/x-item-section", def.id)}>
                  ⠿ {def.title}
                </span>
                <span className="ml-auto flex gap-0.5" data-testid={`widths-${def.id}`}>
                  {SECTION_WIDTHS.map(([symbol, title, span]) => (
                    <button key={span} title={title} className={section.colSpan === span ? "text-cyan-300" : "hover:text-cyan-200"} onClick={() => layoutStore().setColSpan(def.id, span)}>
                      {symbol}
                    </button>
                  ))}
                </span>
                <span
                  className="w-2 cursor-col-resize select-none text-center"
                  title="Drag to size the label column; double-click to reset"
                  onPointerDown={(e) => dragSize(e, labelWidth, "x", (w) => layoutStore().setLabelWidth(def.id, Math.min(LABEL_MAX, Math.max(LABEL_MIN, w))))}
                  onDoubleClick={() => layoutStore().setLabelWidth(def.id, LABEL_DEFAULT)}
                >
                  ⇹
                </span>
              </div>
              <div className="overflow-auto" style={section.height ? { height: section.height } : undefined}>
                <Section id={def.id} title={def.title} collapsed={collapsed.has(def.id)} onToggle={(id) => store().toggleSection(id)}>
                  {def.fields && def.body === "fields" && (
                    <FieldRows defs={def.fields} record={item} onChange={(f, v) => update({ [f]: v })} context={context} labelWidth={labelWidth} />
                  )}
                  {def.id === "economics" && <WeightField item={item} />}
                  {def.body === "weapon-test" ? (
                    <WeaponTestSection item={item} />
                  ) : (
                    <ItemSectionBody def={def} item={item} update={update} context={context} labelWidth={labelWidth} soundVolume={soundVolume()} />
                  )}
                </Section>
              </div>
              <div
                className="h-1.5 cursor-row-resize hover:bg-cyan-800"
                title="Drag to size the section; double-click to reset"
                onPointerDown={(e) => {
                  const el = e.currentTarget.previousElementSibling as HTMLElement | null;
                  dragSize(e, section.height ?? el?.offsetHeight ?? 200, "y", (h) => layoutStore().setHeight(def.id, Math.max(SECTION_MIN_HEIGHT, h)));
                }}
                onDoubleClick={() => layoutStore().setHeight(def.id, undefined)}
              />
            </div>
          );
        })}
      </div>
      <button className="btn-neon mt-2 text-xs" onClick={() => layoutStore().resetToDefault()}>Reset section layout to default</button>
    </>
  );
}

function Tree({ items, selected }: { items: Item[]; selected: number | null }) {
  const search = useItemEditorStore((s) => s.searchTerm);
  const open = useItemEditorStore((s) => s.collapsedTreeGroups);
  const storeOnly = useItemEditorStore((s) => s.storeFilter);
  const groups = useMemo(() => itemTree(items, search), [items, search]);
  const treeRef = useRef<HTMLDivElement>(null);
  const visible = useMemo(
    () => (storeOnly ? storeList(items).map((l) => l.item) : groups.filter((g) => open.has(String(g.kind)) || search !== "").flatMap((g) => g.categories.flatMap((c) => c.items))),
    [storeOnly, items, groups, open, search],
  );
  useEffect(() => {
    const timer = setTimeout(() => treeRef.current?.querySelector('[data-selected="true"]')?.scrollIntoView({ block: "center" }), 100);
    return () => clearTimeout(timer);
    // Only on first display: later selections scroll by the arrow keys themselves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const at = visible.findIndex((i) => i.id === selected);
    const next = visible[at < 0 ? 0 : Math.min(visible.length - 1, Math.max(0, at + (e.key === "ArrowDown" ? 1 : -1)))];
    if (!next) return;
    store().selectItem(next.id);
    requestAnimationFrame(() => treeRef.current?.querySelector('[data-selected="true"]')?.scrollIntoView({ block: "nearest" }));
  };
  const line = (i: Item, extra = "") => (
    <button
      key={`${i.id}${extra}`}
      data-selected={i.id === selected && !extra}
      className={`block w-full truncate pl-6 text-left ${i.id === selected ? "text-cyan-300" : "text-gray-300"}`}
      onClick={() => store().selectItem(i.id)}
    >
      {extra}[{i.id}] {i.name}
    </button>
  );
  return (
    <aside className="flex w-72 shrink-0 flex-col border-r border-cyan-900 p-2" onKeyDown={onKeyDown}>
      <input className="input-neon mb-1" placeholder="Search items..." value={search} onChange={(e) => store().setSearchTerm(e.target.value)} />
      <label className="mb-1 text-xs"><input type="checkbox" checked={storeOnly} onChange={(e) => store().setStoreFilter(e.target.checked)} /> Filter to store items (buyPrice &gt; 0)</label>
      <div ref={treeRef} tabIndex={0} className="flex-1 overflow-auto" data-testid="item-tree">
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
  const collapsedCount = useItemEditorStore((s) => s.collapsedSections.size);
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
        {viewMode === "detail" &&
          (collapsedCount === 0 ? (
            <button className="btn-neon" onClick={() => store().collapseAllSections(ITEM_SECTIONS.map((d) => d.id))}>Collapse all sections</button>
          ) : (
            <button className="btn-neon" onClick={() => store().expandAllSections()}>Expand all sections</button>
          ))}
        <button className="btn-neon" onClick={() => void store().loadVehFile()}>.veh{vehFile ? ` (${vehFile.vehicles.length})` : ""}</button>
        <span className="ml-auto truncate text-xs text-gray-400" data-testid="editor-file">
          {isDirty ? <span className="text-yellow-300" title="Unsaved changes">● Unsaved changes · </span> : ""}{filePath || "(unsaved)"}
        </span>
      </header>
      <div className="flex min-h-0 flex-1">
        {viewMode !== "grid" && <Tree items={items} selected={selected} />}
        <main ref={mainRef} className={`flex-1 overflow-auto p-3 ${viewMode === "simple" ? "text-base" : ""}`}>
          {!itmFile && <p className="text-gray-500">Open a .itm file, or press Auto to load the zone's.</p>}
          {itmFile && viewMode === "grid" && <ItemGrid items={items} />}
          {itmFile && viewMode !== "grid" && (item ? <Detail item={item} context={context} /> : <p className="text-gray-500">Select an item.</p>)}
        </main>
      </div>
      {logic && <SkillLogicEditor value={logic.value} externalRpgFile={rpgFile} onChange={(v) => logic.apply(v)} onClose={() => setLogic(null)} />}
    </div>
  );
}
