// The item grid: non-Nested items as virtual rows, the kind's columns with sorting and filters,
// rectangle and Ctrl-click selection whose cells take a committed value together, item
// references from a searchable list, and the first-time guided tour.
import { useEffect, useMemo, useRef, useState } from "react";
import { ItemType, itemTypeLabel, type Item } from "../../formats/itm";
import { useItemEditorStore, itemEditorStore } from "../../stores/useDataEditorStores";
import {
  addedCell,
  cellsToWrite,
  cellText,
  changesForPath,
  gridColumns,
  gridRows,
  parseCell,
  rectangleCells,
  referenceMatches,
  type GridCell,
  type GridColumn,
  type GridSort,
} from "./gridColumns";
import { TOUR_DONE_KEY, TOUR_IDLE, TOUR_START_DELAY_MS, TOUR_TEXTS, tourStartsByItself, tourStep, tourTimerMs, type TourEvent } from "./gridTour";
import { GRID_HEADER, GRID_ROW, gridItems, KIND_ORDER, visibleRowRange } from "./itemTree";

const store = () => itemEditorStore.getState();
const storage = () => (typeof localStorage === "undefined" ? null : localStorage);
const COLUMN_WIDTH = 112;

function useGridTour() {
  const [state, setState] = useState(TOUR_IDLE);
  const send = (event: TourEvent) =>
    setState((s) => {
      const next = tourStep(s, event);
      if (s.step >= 0 && next.step < 0) storage()?.setItem(TOUR_DONE_KEY, "1");
      return next;
    });
  useEffect(() => {
    if (!tourStartsByItself(storage())) return;
    const timer = setTimeout(() => send("start"), TOUR_START_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  useEffect(() => {
    const ms = tourTimerMs(state);
    if (ms === null) return;
    const timer = setTimeout(() => send("timer"), ms);
    return () => clearTimeout(timer);
  }, [state]);
  return { state, send };
}

function ReferencePicker({ items, onPick, onClose }: { items: Item[]; onPick(id: number): void; onClose(): void }) {
  const [term, setTerm] = useState("");
  const matches = useMemo(() => referenceMatches(items, term), [items, term]);
  return (
    <div className="absolute z-20 flex max-h-64 w-64 flex-col border border-cyan-800 bg-gray-950 shadow-lg" data-testid="reference-picker">
      <input
        autoFocus
        className="input-neon m-1"
        placeholder="Search items..."
        value={term}
        onChange={(e) => setTerm(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && matches[0]) onPick(matches[0].id);
          if (e.key === "Escape") onClose();
        }}
        onBlur={() => setTimeout(onClose, 150)}
      />
      <div className="overflow-auto">
        <button className="block w-full px-1 text-left text-gray-400 hover:bg-cyan-950" onMouseDown={() => onPick(0)}>* None</button>
        {matches.map((i) => (
          <button key={i.id} className="block w-full truncate px-1 text-left hover:bg-cyan-950" onMouseDown={() => onPick(i.id)}>
            {i.name} [{i.id}]
          </button>
        ))}
      </div>
    </div>
  );
}

export function ItemGrid({ items }: { items: Item[] }) {
  const kind = useItemEditorStore((s) => s.gridTypeFilter);
  const search = useItemEditorStore((s) => s.gridSearchTerm);
  const columns = useMemo(() => gridColumns(kind), [kind]);
  const [filters, setFilters] = useState<Record<string, string>>({});
  const [sort, setSort] = useState<GridSort | null>(null);
  const [scroll, setScroll] = useState(0);
  const [selection, setSelection] = useState<GridCell[]>([]);
  const [picker, setPicker] = useState<GridCell | null>(null);
  const dragFrom = useRef<{ row: number; col: number } | null>(null);
  const tour = useGridTour();
  const rows = useMemo(() => gridRows(gridItems(items, kind, search), columns, filters, sort), [items, kind, search, columns, filters, sort]);
  const viewHeight = 600;
  const { first, last } = visibleRowRange(scroll, viewHeight, rows.length);
  const byId = useMemo(() => new Map(items.map((i) => [i.id, i])), [items]);

  const write = (cell: GridCell, value: unknown) => {
    for (const target of cellsToWrite(selection, cell)) {
      const item = byId.get(target.id);
      if (item) store().updateItem(target.id, changesForPath(item, target.field, value));
    }
  };
  const commit = (item: Item, column: GridColumn, text: string) => {
    const value = parseCell(column, text);
    if (value !== undefined) write({ id: item.id, field: column.field }, value);
  };
  const selected = (id: number, field: string) => selection.some((c) => c.id === id && c.field === field);
  const toggleSort = (field: string) =>
    setSort((s) => (s?.field !== field ? { field, descending: false } : s.descending ? null : { field, descending: true }));

  useEffect(() => {
    const up = () => void (dragFrom.current = null);
    window.addEventListener("mouseup", up);
    return () => window.removeEventListener("mouseup", up);
  }, []);

  return (
    <div className="relative flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <select className="input-neon" data-testid="grid-kind" value={kind ?? ""} onChange={(e) => store().setGridTypeFilter(e.target.value === "" ? null : Number(e.target.value))}>
          <option value="">All kinds</option>
          {KIND_ORDER.filter((k) => k !== ItemType.Nested).map((k) => <option key={k} value={k}>{itemTypeLabel(k)}</option>)}
        </select>
        <input className="input-neon" placeholder="Search items..." value={search} onChange={(e) => store().setGridSearchTerm(e.target.value)} />
        <span className="text-gray-400">{rows.length} items · {selection.length > 1 ? `${selection.length} cells selected` : "drag or Ctrl-click cells to edit several"}</span>
        {tour.state.step < 0 ? (
          <button className="btn-neon ml-auto text-xs" onClick={() => tour.send("start")}>Tour</button>
        ) : (
          <button className="btn-neon-magenta ml-auto text-xs" onClick={() => tour.send("end")}>End Tour</button>
        )}
      </div>
      {tour.state.step >= 0 && (
        <div className="rounded border border-yellow-600 bg-yellow-950/80 p-2 text-yellow-100" data-testid="grid-tour">
          <strong>Tour {tour.state.step + 1}/3 · </strong>
          {(tour.state.step !== 1 || tour.state.hintShown) && TOUR_TEXTS[tour.state.step]}
          {tour.state.step === 1 && <button className="btn-neon ml-2 text-xs" onClick={() => tour.send("next")}>Next</button>}
          <button className="btn-neon ml-2 text-xs" onClick={() => tour.send("end")}>Skip</button>
        </div>
      )}
      <div className="overflow-auto" style={{ height: viewHeight + GRID_HEADER }} onScroll={(e) => setScroll(e.currentTarget.scrollTop)} data-testid="item-grid">
        <div style={{ height: GRID_HEADER, width: columns.length * COLUMN_WIDTH }} className="sticky top-0 z-10 flex bg-[#0a0a0f]">
          {columns.map((c) => (
            <div key={c.field} className="flex shrink-0 flex-col px-1" style={{ width: COLUMN_WIDTH }}>
              <button className="truncate text-left text-cyan-200" title={c.field} onClick={() => toggleSort(c.field)}>
                {c.label}{sort?.field === c.field ? (sort.descending ? " ▼" : " ▲") : ""}
              </button>
              <input
                className="input-neon h-5 text-xs"
                data-filter={c.field}
                placeholder={c.type === "text" ? "contains" : c.type === "flag" ? "true/false" : ">, <, ="}
                value={filters[c.field] ?? ""}
                onChange={(e) => setFilters((f) => ({ ...f, [c.field]: e.target.value }))}
              />
            </div>
          ))}
        </div>
        <div style={{ height: rows.length * GRID_ROW, width: columns.length * COLUMN_WIDTH, position: "relative" }}>
          {rows.slice(first, last).map((item, k) => {
            const row = first + k;
            return (
              <div
                key={item.id}
                className="absolute flex cursor-pointer hover:bg-cyan-950/30"
                style={{ top: row * GRID_ROW, height: GRID_ROW }}
                onClick={(e) => {
                  if ((e.target as HTMLElement).closest("input,select,button")) return;
                  store().selectItem(item.id);
                  store().setViewMode("detail");
                }}
              >
                {columns.map((c, col) => {
                  const shown = cellText(item, c);
                  const isSelected = selected(item.id, c.field);
                  if (!c.editable) {
                    return <span key={c.field} className="shrink-0 truncate px-1" style={{ width: COLUMN_WIDTH }}>{shown}</span>;
                  }
                  if (c.type === "item") {
                    const ref = byId.get(Number(shown));
                    return (
                      <span key={c.field} className="relative shrink-0" style={{ width: COLUMN_WIDTH }}>
                        <button
                          className={`w-full truncate border border-cyan-950 px-1 text-left ${isSelected ? "bg-cyan-900/50" : ""}`}
                          data-cell={`${item.id}:${c.field}`}
                          onMouseDown={(e) => setSelection((s) => (e.ctrlKey || e.metaKey ? addedCell(s, { id: item.id, field: c.field }, c) : [{ id: item.id, field: c.field }]))}
                          onClick={() => setPicker({ id: item.id, field: c.field })}
                        >
                          {Number(shown) ? (ref ? ref.name : `#${shown}`) : "—"}
                        </button>
                        {picker?.id === item.id && picker.field === c.field && (
                          <ReferencePicker
                            items={items}
                            onPick={(id) => {
                              write({ id: item.id, field: c.field }, id);
                              setPicker(null);
                            }}
                            onClose={() => setPicker(null)}
                          />
                        )}
                      </span>
                    );
                  }
                  return (
                    <input
                      key={`${c.field}:${shown}`}
                      className={`shrink-0 border border-cyan-950 bg-transparent px-1 ${isSelected ? "bg-cyan-900/50" : ""}`}
                      style={{ width: COLUMN_WIDTH }}
                      data-cell={`${item.id}:${c.field}`}
                      defaultValue={shown}
                      onMouseDown={(e) => {
                        if (e.ctrlKey || e.metaKey) {
                          setSelection((s) => addedCell(s, { id: item.id, field: c.field }, c));
                          return;
                        }
                        dragFrom.current = { row, col };
                        setSelection(rectangleCells(rows, columns, { row, col }, { row, col }));
                      }}
                      onMouseEnter={() => dragFrom.current && setSelection(rectangleCells(rows, columns, dragFrom.current, { row, col }))}
                      onKeyDown={(e) => e.key === "Enter" && commit(item, c, e.currentTarget.value)}
                      onBlur={(e) => e.currentTarget.value !== shown && commit(item, c, e.currentTarget.value)}
                    />
                  );
                })}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
